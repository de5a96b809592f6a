// Prints what the client library tells about the disk service for the user
// who runs it: "access=<allowed|refused|unknown> service=<yes|no>".
#include "readaccess.h"
#include "servicepresence.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ReadAccess access = readAccess();
    const char* name = access == ReadAccess::Allowed ? "allowed"
        : access == ReadAccess::Refused              ? "refused"
                                                     : "unknown";
    std::printf("access=%s service=%s\n", name, serviceOnBus() ? "yes" : "no");
    return 0;
}
