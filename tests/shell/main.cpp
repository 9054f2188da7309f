/*
 * Starts the test run: libcurl's global state lives for the whole of main, and gtest takes its
 * flags out of argv before the Qt application sees the rest.
 */
#include "base/http/CurlGlobal.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    CurlGlobal curl;
    ::testing::InitGoogleTest(&argc, argv);
    // Windowless tests of the frame need no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MERIDEX"));
    return RUN_ALL_TESTS();
}
