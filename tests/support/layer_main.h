#pragma once
// The main of a test of the MuPDF layer alone: a QGuiApplication (images and
// icons need one), no widgets and no window.
#include <QGuiApplication>
#include <QTest>

#define TOVIRA_LAYER_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        QGuiApplication app(argc, argv);                                                                           \
        TestClass tc;                                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }
