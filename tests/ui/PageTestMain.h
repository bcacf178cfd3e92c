#pragma once

#include "ui/PageSchemeHandler.h"

#include <QApplication>
#include <QTest>

// QTEST_MAIN for tests that build page views: the pages' scheme is registered before the application.
#define TAVROLIN_PAGE_QTEST_MAIN(TestObject)              \
    int main(int argc, char** argv)                       \
    {                                                     \
        PageSchemeHandler::registerScheme();              \
        QApplication app(argc, argv);                     \
        TestObject test;                                  \
        return QTest::qExec(&test, argc, argv);           \
    }
