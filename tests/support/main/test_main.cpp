// Shared main of every test program: an offscreen QApplication and, unless the test run
// names its own, a private application home, app-group folder and settings file per process;
// unit tests are kept off the network. A program built with QB_TEST_ON_XVFB runs on a virtual
// X display of its own instead, for what draws with OpenGL.
#include "tests/support/UnitNetworkGuard.h"

#ifdef QB_TEST_ON_XVFB
#include "tests/support/XvfbDisplay.h"

#include <cstdio>
#endif

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(qbtest::makeUnitNetworkGuard().release());
#ifdef QB_TEST_ON_XVFB
    qbtest::XvfbDisplay display;
    if (!GTEST_FLAG_GET(list_tests)) {
        QString error;
        if (!display.start(&error)) {
            std::fprintf(stderr, "no virtual display: %s\n", qPrintable(error));
            return 1;
        }
    }
#endif
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbtest-XXXXXX"));
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_HOME"))
        qputenv("QUELLBREEZE_HOME", (home.path() + QStringLiteral("/home")).toUtf8());
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_WATCH_HOME"))
        qputenv("QUELLBREEZE_WATCH_HOME", (home.path() + QStringLiteral("/watch")).toUtf8());
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_GROUP_DIR"))
        qputenv("QUELLBREEZE_GROUP_DIR", (home.path() + QStringLiteral("/group.com.mero.Quellbreeze")).toUtf8());
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_CONFIG"))
        qputenv("QUELLBREEZE_CONFIG", (home.path() + QStringLiteral("/quellbreeze.conf")).toUtf8());
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_BUNDLE"))
        qputenv("QUELLBREEZE_BUNDLE", QByteArray(QB_BUILD_DIR "/resources"));
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_LANG"))
        qputenv("QUELLBREEZE_LANG", "en");
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_PLUGINS"))
        qputenv("QUELLBREEZE_PLUGINS", QByteArray(QB_BUILD_DIR "/plugins"));

    // As in the application: the web view's engine, loaded later as a plugin, shares its
    // OpenGL contexts, which has to be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
