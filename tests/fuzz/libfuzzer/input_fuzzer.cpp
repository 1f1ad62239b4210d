// One libFuzzer program per decoder of outside input: QB_FUZZ_TARGET names the target of
// FuzzTargets.h. The decoders run as in the application: a Qt application object on the
// offscreen platform, a private home for what they store, the bundle of the main build.
#include "tests/fuzz/FuzzTargets.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QTemporaryDir home;
    qputenv("QUELLBREEZE_HOME", home.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("QUELLBREEZE_GROUP_DIR", home.filePath(QStringLiteral("group")).toLocal8Bit());
    qputenv("QUELLBREEZE_CONFIG", home.filePath(QStringLiteral("quellbreeze.conf")).toLocal8Bit());
    qputenv("QUELLBREEZE_BUNDLE", QB_BUNDLE_DIR);
    qputenv("QUELLBREEZE_LANG", "en");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // libFuzzer's own flags are not Qt's.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QApplication application(qtArgc, qtArgv);
    // A warning for each refused input would be most of the work.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qbfuzz::QB_FUZZ_TARGET(data, size);
    return 0;
}
