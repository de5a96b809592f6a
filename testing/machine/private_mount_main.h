#pragma once

#include "private_mount_namespace.h"

#include <QCoreApplication>
#include <QString>
#include <QtTest>

// main() of a test whose machines mount file systems: the process enters a
// private mount namespace before Qt starts any thread or child (a namespace
// is per process only while it has one thread). The test object is made
// with the reason when that failed, so that it can skip what needs mounts.
#define MORVIK_PRIVATE_MOUNT_TEST_MAIN(TestClass)             \
    int main(int argc, char** argv)                           \
    {                                                         \
        QString namespaceError;                               \
        testing::enterPrivateMountNamespace(&namespaceError); \
        QCoreApplication app(argc, argv);                     \
        TestClass test(namespaceError);                       \
        return QTest::qExec(&test, argc, argv);               \
    }
