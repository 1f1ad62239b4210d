// The texts of the firmware status screen: the header by device state, the newest-version
// mark, the four cases of a module (no record, complete, tried, in progress) and the step
// tables of the three modules.
#include "tests/support/TestSupport.h"

#include "setup/DeviceVersionUpdateInfoView.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using Module = DeviceVersionUpdateInfoView::Module;

namespace {

// A fixed "now" is passed to moduleText, so each record's age and each printed time are
// reproducible; its 40 seconds vanish from the minute-precision texts.
const QDateTime kNow = QDateTime(QDate(2026, 5, 1), QTime(15, 7, 40));

// Builds a module record whose update time lies ageSeconds before kNow; a negative age leaves the
// time unset, which is the "no record" case. Example: ageSeconds 301 puts the time at 15:02:39.
VXModuleVersionState state(float latest, float target, int step, int value, int ageSeconds)
{
    VXModuleVersionState s;
    s.setLatestVersion(latest);
    s.setUpdateToVersion(target);
    s.setUpdateStep(step);
    s.setUpdateState(value);
    if (ageSeconds >= 0)
        s.setStateUpdateTime(kNow.addSecs(-ageSeconds));
    return s;
}

// The record time as the screen prints it, to the minute: when(100) is 15:06:00, printed
// "2026/05/01 15:06".
QString when(int ageSeconds)
{
    return kNow.addSecs(-ageSeconds).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

} // namespace

TEST(FirmwareStatusTest, ModuleTextsFollowTheRecord)
{
    // The table pins the 300 s boundary. A record 300 s old still shows the in-progress form with
    // its step line, and at 301 s it reads as a tried upgrade with the record's time. An installed
    // version equal to a non-zero latest gets the newest mark and "complete" however old the
    // record is. A latest of 0 does not get the mark, and 14.9 prints as 14. The in-progress form
    // has no space before the parenthesis; the others do.
    struct Case {
        const char* name;
        Module module;
        int16_t installed;
        VXModuleVersionState state;
        QString text;
    } cases[] = {
        {"in progress, 100 s old", Module::C1, 12, state(13, 13, 3, 2, 100),
         QStringLiteral("C1模块\n\n当前版本号: 12(最新版：13)，正在升级至: 13\n升级状态：c3开始下载c1新固件")},
        {"tried, 301 s old", Module::C1, 12, state(13, 13, 3, 2, 301),
         QStringLiteral("C1模块\n\n当前版本号: 12 (最新版：13)\n于 %1 尝试升级版本 13").arg(when(301))},
        {"exactly 300 s is still in progress", Module::C2, 12, state(13, 13, 1, 1, 300),
         QStringLiteral("C2模块\n\n当前版本号: 12(最新版：13)，正在升级至: 13\n升级状态：发现c2新版本")},
        {"complete however old, newest installed", Module::C1, 13, state(13, 13, 3, 2, 86400 * 40),
         QStringLiteral("C1模块\n\n当前版本号: 13 (已是最新版)\n于 %1 升级完成").arg(when(86400 * 40))},
        {"no newest version yet", Module::C3, 0, state(0, 0, 0, 0, 10),
         QStringLiteral("C3模块\n\n当前版本号: 0 (最新版：0)\n于 %1 升级完成").arg(when(10))},
        {"no record", Module::C2, 105, state(106, 0, 0, 0, -1),
         QStringLiteral("C2模块\n\n当前版本号: 105 (最新版：106)\n升级前版本较低，未上传升级记录。")},
        {"newest truncated", Module::C3, 201, state(14.9f, 0, 0, 0, -1),
         QStringLiteral("C3模块\n\n当前版本号: 201 (最新版：14)\n升级前版本较低，未上传升级记录。")},
        {"a negative installed version", Module::C1, -2, state(3, 0, 0, 0, -1),
         QStringLiteral("C1模块\n\n当前版本号: -2 (最新版：3)\n升级前版本较低，未上传升级记录。")},
    };
    for (const auto& c : cases) {
        // Names the failing case; the loop goes on through all of them.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceVersionUpdateInfoView::moduleText(c.module, c.installed, c.state, kNow), c.text);
    }
}

TEST(FirmwareStatusTest, StepTablesOfTheThreeModules)
{
    // Only the last line is checked. Installed 19 below latest 20 and a 100 s old record keep
    // every case in the in-progress form, whose text ends with the step line. Pairs outside a
    // module's table, such as C1 step 5 or C3 step 4, read "未知状态"; C3's table has a step 5 that
    // C1's lacks.
    struct Case {
        Module module;
        int step;
        int value;
        QString text;
    } cases[] = {
        {Module::C1, 1, 1, QStringLiteral("发现c1新版本")},
        {Module::C1, 2, 1, QStringLiteral("c3将新版c1固件信息发送给c2校验")},
        {Module::C1, 2, 2, QStringLiteral("新版c1固件信息有错，结束本次升级")},
        {Module::C1, 3, 1, QStringLiteral("c2要求c3下载新版本c1固件")},
        {Module::C1, 3, 3, QStringLiteral("c3成功下载c1新固件")},
        {Module::C1, 3, 5, QStringLiteral("下载c1新固件失败，本次升级结束")},
        {Module::C1, 4, 12, QStringLiteral("c3分包下传c1固件（第12包），发送完毕c1将自动升级")},
        {Module::C1, 2, 3, QStringLiteral("未知状态")},
        {Module::C1, 5, 1, QStringLiteral("未知状态")},
        {Module::C1, 3, 7, QStringLiteral("未知状态")},
        {Module::C2, 2, 1, QStringLiteral("c3将新版c2固件信息发送给c2校验")},
        {Module::C2, 3, 4, QStringLiteral("下载c2新固件失败，本次升级结束")},
        {Module::C2, 4, 3, QStringLiteral("c3分包下传c2固件（第3包），发送完毕c2将自动升级")},
        {Module::C3, 1, 1, QStringLiteral("发现c3新版本固件")},
        {Module::C3, 3, 1, QStringLiteral("C2要求c3下载新版本固件")},
        {Module::C3, 3, 2, QStringLiteral("c3正在下载新固件")},
        {Module::C3, 3, 6, QStringLiteral("下载新固件失败，本次c3升级失败，本次升级结束")},
        {Module::C3, 5, 1, QStringLiteral("c3开始使用新固件升级")},
        {Module::C3, 5, 2, QStringLiteral("没有发现新固件，升级失败，本次升级结束")},
        {Module::C3, 2, 1, QStringLiteral("未知状态")},
        {Module::C3, 4, 1, QStringLiteral("未知状态")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("module %1 step %2 state %3").arg(int(c.module)).arg(c.step).arg(c.value).toStdString());
        const VXModuleVersionState s = state(20, 20, c.step, c.value, 100);
        const QString text = DeviceVersionUpdateInfoView::moduleText(c.module, 19, s, kNow);
        EXPECT_TRUE(text.endsWith(QStringLiteral("升级状态：") + c.text)) << text.toStdString();
    }
}

TEST(FirmwareStatusTest, HeaderAndRecordTimes)
{
    // A state of -1 is offline, and the second argument adds the server-record suffix; state 0 is
    // online and state 1 still waiting.
    EXPECT_EQ(DeviceVersionUpdateInfoView::headerText(-1, false), QStringLiteral("设备离线，无法获取实时信息"));
    EXPECT_EQ(DeviceVersionUpdateInfoView::headerText(-1, true),
              QStringLiteral("设备离线，无法获取实时信息，以下为服务器记录最后信息："));
    EXPECT_EQ(DeviceVersionUpdateInfoView::headerText(0, true), QStringLiteral("设备在线，获取版本升级信息如下："));
    EXPECT_EQ(DeviceVersionUpdateInfoView::headerText(1, false), QStringLiteral("等待获取设备信息..."));
    // An afternoon record reads as such: a 12-hour clock without AM/PM would read 03:07.
    EXPECT_EQ(DeviceVersionUpdateInfoView::recordTimeText(QDateTime(QDate(2026, 5, 1), QTime(15, 7))),
              QStringLiteral("2026/05/01 15:07"));
    // The hour keeps its leading zero in the morning, so 03:07 and 15:07 stay apart.
    EXPECT_EQ(DeviceVersionUpdateInfoView::recordTimeText(QDateTime(QDate(2026, 5, 1), QTime(3, 7))),
              QStringLiteral("2026/05/01 03:07"));
}
