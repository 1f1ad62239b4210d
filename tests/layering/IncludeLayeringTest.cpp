// The folders of the source tree are layers: a folder may include only folders below it, and
// every include names its folder from the project root. One include path for the whole tree
// would let an upward include of a header-only piece compile, so the include lines themselves
// are read here.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace {

const QString kRoot = QStringLiteral(QB_SOURCE_DIR);

// The layers from the bottom. Every platform folder but foundation shares one rank: they sit
// side by side on foundation and do not include each other.
const QStringList kOrder = {
    QStringLiteral("platform/foundation"),
    QStringLiteral("platform/*"),
    QStringLiteral("core"),
    QStringLiteral("weather"),
    QStringLiteral("DeviceModule"),
    QStringLiteral("DeviceModule/XMPPCommunicate"),
    QStringLiteral("ble"),
    QStringLiteral("registry"),
    QStringLiteral("controls"),
    QStringLiteral("camera"),
    QStringLiteral("setup"),
    QStringLiteral("screens"),
    QStringLiteral("app"),
};

struct Layer {
    int rank = 0;
    QString folder; // the folder itself, to tell platform folders apart
};

// The layer of a file given by its path from the project root; none outside the layers
// (tests, devkit, bench).
std::optional<Layer> layerOf(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (folder == QLatin1String("platform/foundation"))
        return Layer{0, folder};
    if (folder.startsWith(QLatin1String("platform/")))
        return Layer{1, folder};
    if (folder == QLatin1String("watch"))
        return Layer{int(kOrder.indexOf(QStringLiteral("app"))), folder};
    const int rank = int(kOrder.indexOf(folder));
    if (rank < 0)
        return std::nullopt;
    return Layer{rank, folder};
}

// Why an include from `from` of `to` breaks the layering; empty when it is allowed.
QString layeringFault(const QString& from, const QString& to)
{
    const auto a = layerOf(from);
    const auto b = layerOf(to);
    if (!a || !b)
        return {};
    if (b->folder == a->folder)
        return {};
    if (a->folder == QLatin1String("watch")) {
        // The watch sits beside the application and uses the phone's code up to the registry.
        if (b->folder.startsWith(QLatin1String("platform/")) || b->rank <= kOrder.indexOf(QStringLiteral("registry")))
            return {};
        return QStringLiteral("the watch uses the phone's code only up to the registry");
    }
    if (b->folder == QLatin1String("watch"))
        return QStringLiteral("only the watch includes the watch");
    if (b->folder == QLatin1String("platform/watchkit"))
        return QStringLiteral("only the watch includes the watch toolkit");
    if (a->rank == 1 && b->rank == 1)
        return QStringLiteral("platform folders do not include each other");
    if (b->rank > a->rank)
        return QStringLiteral("includes a higher layer");
    return {};
}

struct IncludeLine {
    QString file;
    int line = 0;
    QString target;
};

QList<IncludeLine> quotedIncludes()
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    QList<IncludeLine> found;
    const QDir root(kRoot);
    QDirIterator it(kRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (path.startsWith(QLatin1String("build")) || path.startsWith(QLatin1Char('.')) || path.contains(QLatin1String("/node_modules/")))
            continue;
        QFile file(it.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int number = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            ++number;
            const auto match = include.match(text);
            if (match.hasMatch())
                found.append({path, number, match.captured(1)});
        }
    }
    return found;
}

TEST(IncludeLayering, LayerTableMatchesTheDesign)
{
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"core/AppParameter.cpp", "platform/foundation/Settings.h", true},
        {"platform/ui/UIView.cpp", "platform/foundation/Clock.h", true},
        {"platform/foundation/Clock.cpp", "platform/ui/UIView.h", false},
        {"platform/ui/UIView.cpp", "platform/xmpp/XmppStream.h", false},
        {"weather/CityInfo.cpp", "core/AppParameter.h", true},
        {"core/AppParameter.cpp", "weather/CityInfo.h", false},
        {"DeviceModule/VXDevice.cpp", "ble/ControllerFrame.h", false},
        {"ble/ControllerFrame.cpp", "DeviceModule/VXDeviceStructs.h", true},
        {"DeviceModule/XMPPCommunicate/XmppCommuController.cpp", "DeviceModule/VXDevID.h", true},
        {"DeviceModule/VXDevID.cpp", "DeviceModule/XMPPCommunicate/XmppCommuController.h", false},
        {"screens/RootInformationView.cpp", "setup/RegisteDeviceBLEView.h", true},
        {"setup/RegisteDeviceBLEView.cpp", "screens/RootInformationView.h", false},
        {"watch/extenCoreData.cpp", "registry/AppUser.h", true},
        {"watch/extenCoreData.cpp", "screens/RootInformationView.h", false},
        {"watch/extenCoreData.cpp", "platform/watchkit/WKInterfaceController.h", true},
        {"app/main.cpp", "watch/extenCoreData.h", false},
        {"app/main.cpp", "platform/watchkit/WKInterfaceController.h", false},
        {"tests/core/TimersTest.cpp", "app/QuellbreezeAppDelegate.h", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(layeringFault(QString::fromLatin1(c.from), QString::fromLatin1(c.to)).isEmpty(), c.allowed);
    }
}

TEST(IncludeLayering, EveryIncludeNamesItsFolderFromTheRoot)
{
    const auto includes = quotedIncludes();
    ASSERT_GT(includes.size(), 100) << "the source tree was not found at " << kRoot.toStdString();
    for (const auto& inc : includes) {
        if (inc.target.endsWith(QLatin1String(".moc")) || inc.target.startsWith(QLatin1String("moc_")))
            continue;
        EXPECT_TRUE(QFileInfo::exists(kRoot + QLatin1Char('/') + inc.target))
            << inc.file.toStdString() << ":" << inc.line << ": \"" << inc.target.toStdString()
            << "\" is not a path from the project root";
    }
}

TEST(IncludeLayering, NoFolderIncludesAHigherOne)
{
    for (const auto& inc : quotedIncludes()) {
        const QString fault = layeringFault(inc.file, inc.target);
        EXPECT_TRUE(fault.isEmpty()) << inc.file.toStdString() << ":" << inc.line << ": \""
                                     << inc.target.toStdString() << "\": " << fault.toStdString();
    }
}

} // namespace
