// The device list export and import screens without a server: the clipboard text and its
// secret hint, select all, the sections and their headers, what the import accepts from a
// hostile clipboard, the "already added" mark, the name merge, and an import while the
// client is not logged in reporting 0 imported.
#include "tests/setup/SettingsTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeUrlTransport.h"

#include "setup/ExportDeviceListView.h"
#include "setup/ImportDeviceListView.h"

#include "core/QNCompatibleAlert.h"
#include "registry/AppUser.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/UIPasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;

namespace {

// Asks the screen, as table delegate, for the header of `section` and returns the text of its
// first subview when that is a UILabel, or an empty string when there is no header or no label
// there; the header is deleted once read, so each call builds and frees its own.
QString headerText(DeviceListTransferView& screen, int64_t section)
{
    UIView* header = screen.tableViewViewForHeaderInSection(screen.DeviceListTable(), section);
    auto* label = header ? qobject_cast<UILabel*>(header->subviews().value(0)) : nullptr;
    const QString text = label ? label->text() : QString();
    delete header;
    return text;
}

// Compact form, the same one the export is expected to write, so a written clipboard can be
// compared with it as plain text.
QString json(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// One clipboard element with all four members as strings; QJsonObject keeps its keys sorted, so
// the order given here does not matter when elements are compared.
QJsonObject device(const QString& sn, const QString& id, const QString& name, const QString& password)
{
    return QJsonObject{{"SN", sn}, {"ID", id}, {"Name", name}, {"Password", password}};
}

// Records the calls the import screen makes on its super content view, in order, so a test can
// check that the new-device call comes before the refresh.
struct MainScreen : ImportDeviceListSuperContentView {
    QStringList calls;
    void OnNewDeviceIDAddInApp() override { calls << QStringLiteral("added"); }
    void RefreshView() override { calls << QStringLiteral("refresh"); }
};

// Members are built in declaration order: the virtual clock first, then the fake HTTP transport;
// the constructor then clears xmpp/host, which these tests use to keep the client logged out.
struct Offline {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http = qbtest::FakeUrlTransport::install();
    Offline() { Settings::write(QStringLiteral("xmpp/host"), QString()); }
};

} // namespace

TEST(DeviceListTransferUi, ExportWritesTheSelectedDevicesWithTheSecretHint)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Set up before any device is followed, so the records below are added with the fake transport
    // and clock already in place.
    Offline offline;
    const auto user = AppUser::sharedAppUser();
    auto purifier = identity(kPurifierID, kPurifierSN, QStringLiteral("卧室"));
    purifier->setBlePassword(QStringLiteral("482915"));
    user->addAttentionCleanerID(purifier);
    // A second purifier with an empty name and no password of its own; the export below expects it
    // as Name "" and Password 731925.
    auto unnamed = identity(kPurifierID2, kPurifierSN2, QString());
    user->addAttentionCleanerID(unnamed);
    user->addAttentionVentilationID(identity(kUnitID, kUnitSN, QStringLiteral("Hall")));

    Window window;
    auto screen = std::make_shared<ExportDeviceListView>();
    window.present(screen);
    // Three devices give two sections: ventilation units in section 0, purifiers in section 1,
    // although the unit was followed last.
    ASSERT_EQ(screen->datasourceArray().size(), 2);
    EXPECT_EQ(headerText(*screen, 0), QStringLiteral("青禾新风系统"));
    EXPECT_EQ(headerText(*screen, 1), QStringLiteral("青禾空气净化器"));
    EXPECT_EQ(screen->TotalDeviceCount(), 3);
    // The export screen opens with nothing selected, unlike the import screen, so export stays
    // disabled and the select-all button offers to select.
    EXPECT_TRUE(screen->selectedDevIDs().isEmpty());
    EXPECT_FALSE(screen->ExportButton()->isEnabled());
    EXPECT_EQ(screen->SelectAllButton()->titleForState(UIControlStateNormal), QStringLiteral("全 选"));

    // Two rows by hand: the export button comes on, select-all still selects.
    UiDriver::tap(screen->DeviceListTable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    UiDriver::tap(screen->DeviceListTable()->cellForRowAtIndexPath(NSIndexPath(1, 0)));
    EXPECT_EQ(screen->selectedDevIDs().size(), 2);
    EXPECT_TRUE(screen->ExportButton()->isEnabled());
    UiDriver::saveScreenshot(screen->view(), QStringLiteral("setup-export-list"));
    // A second tap on row (0, 0) unselects it: 2 selected become 1.
    UiDriver::tap(screen->DeviceListTable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    EXPECT_EQ(screen->selectedDevIDs().size(), 1);
    // From a partial selection, select-all selects every device rather than clearing, and its
    // title then offers to unselect.
    UiDriver::tap(screen->SelectAllButton());
    EXPECT_TRUE(screen->isSelectedAllDevice());
    EXPECT_EQ(screen->SelectAllButton()->titleForState(UIControlStateNormal), QStringLiteral("取消全选"));
    UiDriver::tap(screen->SelectAllButton());
    EXPECT_TRUE(screen->selectedDevIDs().isEmpty());
    EXPECT_FALSE(screen->ExportButton()->isEnabled());
    // Row (1, 1), the second purifier, loses its check mark along with the selection.
    EXPECT_FALSE(static_cast<DeviceListTransferCell*>(screen->DeviceListTable()->cellForRowAtIndexPath(NSIndexPath(1, 1)))->showsChecked());
    // Everything is selected again so the export writes all three devices.
    UiDriver::tap(screen->SelectAllButton());

    UiDriver::tap(screen->ExportButton());
    UiDriver::finishAnimations();
    const QString text = UIPasteboard::generalPasteboard().string();
    const QJsonArray written = QJsonDocument::fromJson(text.toUtf8()).array();
    ASSERT_EQ(written.size(), 3);
    // Compact QJsonDocument output has no spaces and its object keys sorted, so equality means the
    // export wrote exactly that: no whitespace, members in ID, Name, Password, SN order.
    EXPECT_EQ(text, json(written)); // compact
    for (const QJsonValue& v : written) {
        const QJsonObject o = v.toObject();
        // keys() is sorted, so each element must have exactly these four members and no others.
        EXPECT_EQ(o.keys(), (QStringList{"ID", "Name", "Password", "SN"}));
        for (const QString& k : o.keys())
            EXPECT_TRUE(o.value(k).isString()) << k.toStdString();
    }
    EXPECT_TRUE(written.contains(device(kPurifierSN, kPurifierID, QStringLiteral("卧室"), QStringLiteral("482915"))));
    // The record without a name is written with "".
    EXPECT_TRUE(written.contains(device(kPurifierSN2, kPurifierID2, QString(""), QStringLiteral("731925"))));
    // Next to the text, the clipboard carries the value secret under the x-kde-passwordManagerHint
    // type.
    EXPECT_EQ(UIPasteboard::generalPasteboard().dataForType(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    UiDriver::saveScreenshot(window.window.rootView(), QStringLiteral("setup-export-done"));
    // The alert counts the exported devices, 3 here; OK dismisses it and nothing is left presented
    // over the root.
    ASSERT_TRUE(UiDriver::findLabel(window.window.rootView(), QStringLiteral("成功复制 3 台设备信息到剪贴板")));
    ASSERT_TRUE(UiDriver::tapButton(window.window.rootView(), QStringLiteral("OK")));
    UiDriver::finishAnimations();
    EXPECT_FALSE(window.root->presentedViewController());
}

// With no followed device there is nothing to list: once animations finish, the export screen is
// already gone from the root.
TEST(DeviceListTransferUi, ExportWithNothingFollowedLeavesAtOnce)
{
    if (qbtest::ranInFreshProcess())
        return;
    Offline offline;
    Window window;
    auto screen = std::make_shared<ExportDeviceListView>();
    window.present(screen);
    UiDriver::finishAnimations();
    EXPECT_FALSE(window.root->presentedViewController());
}

TEST(DeviceListTransferUi, OnlyCheckedElementsOfTheClipboardBecomeDevices)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QString good = kPurifierID;
    // 200 copies of one basic-plane character, longer than MaxNameLength, so the name is accepted
    // and cut rather than refused.
    const QString longName = QString(200, QChar(u'名'));
    struct Case {
        const char* name;
        QString text;
        int result;
        int purifiers;
        int ventilations;
    } cases[] = {
        {"not JSON", QStringLiteral("hello"), -1, 0, 0},
        {"null", QString(), -1, 0, 0},
        {"an object, not an array", QStringLiteral("{\"SN\":\"100116050001\"}"), -1, 0, 0},
        {"an address as the id", json({device(kPurifierSN, QStringLiteral("x@host/r"), QStringLiteral("A"), QString(""))}), -1, 0, 0},
        {"23 hex digits", json({device(kPurifierSN, good.left(23), QStringLiteral("A"), QString(""))}), -1, 0, 0},
        {"an id with a newline", json({device(kPurifierSN, good.left(23) + QLatin1Char('\n'), QStringLiteral("A"), QString(""))}), -1, 0, 0},
        {"a serial of 21 characters", json({device(QStringLiteral("100116050001123456789"), good, QStringLiteral("A"), QString(""))}), -1, 0, 0},
        {"a serial with a query", json({device(QStringLiteral("1001&latest=no"), good, QStringLiteral("A"), QString(""))}), -1, 0, 0},
        {"a password of letters", json({device(kPurifierSN, good, QStringLiteral("A"), QStringLiteral("12345a"))}), -1, 0, 0},
        {"a password of 7 digits", json({device(kPurifierSN, good, QStringLiteral("A"), QStringLiteral("1234567"))}), -1, 0, 0},
        {"a member that is a number", QStringLiteral("[{\"SN\":\"100116050001\",\"ID\":\"%1\",\"Name\":\"A\",\"Password\":482915}]").arg(good), -1, 0, 0},
        {"no Password", QStringLiteral("[{\"SN\":\"100116050001\",\"ID\":\"%1\",\"Name\":\"A\"}]").arg(good), -1, 0, 0},
        {"a serial of no purifier or ventilation unit", json({device(QStringLiteral("110116050001"), good, QStringLiteral("A"), QString(""))}), -1, 0, 0},
        {"elements that are no objects", QStringLiteral("[1, \"x\", null, []]"), -1, 0, 0},
        {"a long name is kept, shortened", json({device(kPurifierSN, good, longName, QString(""))}), 0, 1, 0},
        {"good neighbours of a bad element",
         json({device(kPurifierSN, good, QStringLiteral("A"), QString("")), QJsonObject{{"SN", kUnitSN}},
               device(kUnitSN, kUnitID, QStringLiteral("B"), QStringLiteral("135790"))}),
         0, 1, 1},
    };
    // The result is -1 in each case where no element is accepted and 0 where at least one is; the
    // last case shows a bad element dropped while its good neighbours stay.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen per case, so the counts never carry over from an earlier case.
        ImportDeviceListView screen;
        EXPECT_EQ(screen.setImportDeviceListString(c.text), c.result);
        EXPECT_EQ(screen.PurifierDeviceCount(), c.purifiers);
        EXPECT_EQ(screen.VentilationDeviceCount(), c.ventilations);
    }

    // What an accepted element becomes.
    const auto record = DeviceListClipboardFormat::recordFromElement(device(kPurifierSN, good, longName, QString("")));
    ASSERT_TRUE(record);
    // size() counts UTF-16 units, so the name is cut to exactly MaxNameLength units; the empty
    // Password becomes 731925, and this purifier element gets type 1001.
    EXPECT_EQ(record->devName().size(), DeviceListClipboardFormat::MaxNameLength);
    EXPECT_EQ(record->blePassword(), QStringLiteral("731925"));
    EXPECT_EQ(record->typeNum(), 1001);
    // A name cut in the middle of a character outside the basic plane loses that character.
    const QString emoji = QString(63, QLatin1Char('a')) + QStringLiteral("😀");
    // 63 letters plus a surrogate pair: the result keeps only the letters, never a lone half of
    // the pair.
    EXPECT_EQ(DeviceListClipboardFormat::recordFromElement(device(kPurifierSN, good, emoji, QString("")))->devName(),
              QString(63, QLatin1Char('a')));
}

TEST(DeviceListTransferUi, NamesMergeWithoutGrowingOnEveryImport)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Rules the cases show: different names are joined with " & "; names equal but for case give
    // the imported one; an imported name already among the " & " parts, in any case, leaves the
    // name as it is; a new part is appended; "A&B" has no " & " separator, so it counts as one
    // part and B is added.
    struct Case {
        const char* followed;
        const char* imported;
        const char* result;
    } cases[] = {
        {"A", "B", "A & B"},
        {"客厅", "卧室", "客厅 & 卧室"},
        {"Living", "living", "living"},
        {"A & B", "B", "A & B"},
        {"A & B", "b", "A & B"},
        {"A & B", "C", "A & B & C"},
        {"A&B", "B", "A&B & B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imported);
        EXPECT_EQ(DeviceListClipboardFormat::mergedName(QString::fromUtf8(c.followed), QString::fromUtf8(c.imported)),
                  QString::fromUtf8(c.result));
    }
}

TEST(DeviceListTransferUi, TheImportListsAllSelectedMarksKnownDevicesAndReportsZeroWhileOffline)
{
    if (qbtest::ranInFreshProcess())
        return;
    Offline offline;
    // Already followed under the name 客厅; the import below brings the same device with its ID in
    // upper case and another name.
    AppUser::sharedAppUser()->addAttentionCleanerID(identity(kPurifierID, kPurifierSN, QStringLiteral("客厅")));
    const QString text = json({device(kPurifierSN, kPurifierID.toUpper(), QStringLiteral("卧室"), QStringLiteral("482915")),
                               device(kUnitSN, kUnitID, QStringLiteral("Hall"), QString(""))});
    Window window;
    auto main = std::make_shared<MainScreen>();
    auto screen = std::make_shared<ImportDeviceListView>();
    screen->setSuperContentView(main);
    ASSERT_EQ(screen->setImportDeviceListString(text), 0);
    window.present(screen);

    // Section 0 holds the ventilation unit and section 1 the purifier, as on export.
    ASSERT_EQ(screen->datasourceArray().size(), 2);
    EXPECT_EQ(headerText(*screen, 0), QStringLiteral("青禾新风系统"));
    EXPECT_EQ(headerText(*screen, 1), QStringLiteral("青禾空气净化器"));
    // Unlike export, the import screen starts with every row selected, the already-followed device
    // included.
    EXPECT_TRUE(screen->isSelectedAllDevice());
    EXPECT_EQ(screen->selectedDevIDs().size(), 2);
    EXPECT_TRUE(screen->ImportButton()->isEnabled());
    EXPECT_EQ(screen->SelectAllButton()->titleForState(UIControlStateNormal), QStringLiteral("取消全选"));
    // Row (1, 0) is the purifier: it is recognised as followed although its ID came in upper case,
    // so the match ignores case; the name line shows the imported name, and the serial line adds
    // the name it is followed under here.
    auto* known = static_cast<ImportDeviceListCell*>(screen->DeviceListTable()->cellForRowAtIndexPath(NSIndexPath(1, 0)));
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->showsChecked());
    EXPECT_EQ(known->DeviceNameLabel()->text(), QStringLiteral("卧室"));
    EXPECT_EQ(known->DeviceSNLabel()->text(), QStringLiteral("%1  (已添加：客厅)").arg(kPurifierSN));
    auto* fresh = static_cast<ImportDeviceListCell*>(screen->DeviceListTable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    // A device not yet followed gets its serial alone.
    EXPECT_EQ(fresh->DeviceSNLabel()->text(), kUnitSN);
    UiDriver::saveScreenshot(screen->view(), QStringLiteral("setup-import-list"));

    // The client is not logged in: the first registration fails, nothing is imported.
    UiDriver::tap(screen->ImportButton());
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::findLabel(window.window.rootView(),
                                    QStringLiteral("已导入 0 台设备信息，发生网络连接错误，请确认手机能够联网。或尝试关闭导致通信错误的VPN.")));
    UiDriver::saveScreenshot(window.window.rootView(), QStringLiteral("setup-import-offline"));
    // The failed import changed nothing: the purifier keeps its local name, no merge happened, and
    // no unit was followed.
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().size(), 1);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->devName(), QStringLiteral("客厅"));
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionVentilations().isEmpty());
    ASSERT_TRUE(UiDriver::tapButton(window.window.rootView(), QStringLiteral("OK")));
    UiDriver::finishAnimations();
    qbtest::settle();
    EXPECT_FALSE(window.root->presentedViewController());
    // Even with 0 imported, closing the alert dismisses the screen, and the super content view
    // gets the new-device call, then the refresh.
    EXPECT_EQ(main->calls, (QStringList{"added", "refresh"}));
}
