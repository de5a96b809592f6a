#ifndef ENUMERATION_FIXTURE_MAIN_H
#define ENUMERATION_FIXTURE_MAIN_H

#include "fixture_namespace.h"

#include <QCoreApplication>
#include <QtTest>

// main() of a test whose machines need their own mounts: the process enters
// a private mount namespace before Qt starts any thread or child. The test
// object gets the reason when that failed.
#define ENUMERATION_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        QString namespaceError;                                                                                    \
        enter_private_mount_namespace(&namespaceError);                                                            \
        QCoreApplication app(argc, argv);                                                                          \
        TestClass test(namespaceError);                                                                            \
        return QTest::qExec(&test, argc, argv);                                                                    \
    }

#endif
