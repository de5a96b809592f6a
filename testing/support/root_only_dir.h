#pragma once

#include <QString>

namespace testing {

// A template for a QTemporaryDir that holds names the service is to open:
// it takes names only through directories that root alone may write, which
// /run is and the sticky, world-writable temporary folder is not.
inline QString rootOnlyDirTemplate()
{
    return QStringLiteral("/run/morvik-test-XXXXXX");
}

} // namespace testing
