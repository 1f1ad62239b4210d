/*
 * Builds the export list from the user's followed ventilation units and purifiers and turns the
 * selected records into clipboard text. viewDidLoad fills parallel lists: m_datasourceArray holds
 * the records of each section and m_sectionKinds holds that section's class. The cells and the
 * export read the records through these lists. Exporting writes the clipboard and reports how many
 * records were copied; acknowledging success closes the screen.
 */
#include "setup/ExportDeviceListView.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "registry/AppUser.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIPasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace platform;

ExportDeviceListView::ExportDeviceListView() = default;

std::shared_ptr<ExportDeviceListView> ExportDeviceListView::self()
{
    return std::static_pointer_cast<ExportDeviceListView>(shared_from_this());
}

QString ExportDeviceListView::screenTitle() const
{
    return QStringLiteral("导出设备列表");
}

QString ExportDeviceListView::actionTitle() const
{
    return QStringLiteral("导出");
}

void ExportDeviceListView::viewDidLoad()
{
    DeviceListTransferView::viewDidLoad();
    // The selection and lists are rebuilt from the followed lists each time the view loads.
    m_isSelectedAllDevice = false;
    m_totalDeviceCount = 0;
    m_selectedDevIDs.clear();
    m_datasourceArray.clear();
    m_sectionKinds.clear();
    const auto user = AppUser::sharedAppUser();
    const DevIDList& ventilations = user->attentionVentilations();
    // An empty kind gets no section, so the section index does not name a kind; m_sectionKinds
    // does. With only purifiers followed, for example, section 0 holds purifiers.
    if (!ventilations.isEmpty()) {
        m_datasourceArray.append(ventilations);
        m_sectionKinds.append(VentilationClass);
        m_totalDeviceCount += ventilations.size();
    }
    const DevIDList& purifiers = user->attentionCleaners();
    if (!purifiers.isEmpty()) {
        m_datasourceArray.append(purifiers);
        m_sectionKinds.append(PurifierClass);
        m_totalDeviceCount += purifiers.size();
    }
    if (m_datasourceArray.isEmpty()) {
        std::weak_ptr<ExportDeviceListView> weak = self();
        // The dismissal runs after viewDidLoad returns, not while the screen is still loading. The
        // weak capture makes it a no-op if the screen is released first.
        DispatchQueue::main()->async([weak] {
            if (const auto screen = weak.lock())
                screen->dismissViewControllerAnimated(true);
        });
        return;
    }
    // Only reloads when there is at least one section to show.
    DeviceListTable()->reloadData();
}

UITableViewCell* ExportDeviceListView::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    auto* cell = qobject_cast<ExportDeviceListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(ExportDeviceListCell::ReuseIdentifier)));
    if (!cell)
        cell = ExportDeviceListCell::loadFromNib();
    // The tag holds the row within its section.
    cell->setTag(indexPath.row);
    // QList::value returns an empty list or a null pointer for an index out of range, so a stale
    // index path leaves the cell's texts unchanged.
    if (const auto record = m_datasourceArray.value(indexPath.section).value(indexPath.row)) {
        cell->DeviceNameLabel()->setText(record->devName());
        cell->DeviceSNLabel()->setText(record->devSN());
    }
    return cell;
}

QString ExportDeviceListView::clipboardTextForDevices(const DevIDList& records)
{
    QJsonArray devices;
    for (const auto& record : records) {
        if (!record)
            continue;
        // A member the record lacks is written as "", so that every object keeps its four
        // text members.
        devices.append(QJsonObject{
            {QStringLiteral("SN"), record->devSN().isNull() ? QString(QLatin1String("")) : record->devSN()},
            {QStringLiteral("ID"), record->devID().isNull() ? QString(QLatin1String("")) : record->devID()},
            {QStringLiteral("Name"), record->devName().isNull() ? QString(QLatin1String("")) : record->devName()},
            {QStringLiteral("Password"), record->blePassword().isNull() ? QString(QLatin1String("")) : record->blePassword()},
        });
    }
    const QByteArray json = QJsonDocument(devices).toJson(QJsonDocument::Compact);
    // A null result, not an empty one, is what OnExportButtonClicked treats as failure.
    if (json.isEmpty())
        return QString();
    return QString::fromUtf8(json);
}

void ExportDeviceListView::OnExportButtonClicked(UIControl*)
{
    // Records are taken in table order, so the JSON follows what the user sees.
    const DevIDList records = selectedInTableOrder();
    const QString text = clipboardTextForDevices(records);
    if (text.isNull()) {
        auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("失败")),
                                                         QStringLiteral("序列化设备信息时发生未知错误，请重试"), 1);
        alert->addCancelButtonTitle(QStringLiteral("OK"), nullptr);
        alert->showOnViewController(self(), true);
        return;
    }
    UIPasteboard::generalPasteboard().setString(
        text, {{QString::fromLatin1(PasswordManagerHintType), QByteArrayLiteral("secret")}});
    // The count is the number of selected records handed to the serializer.
    auto alert = std::make_shared<QNCompatibleAlert>(
        TZLocalizedString(QStringLiteral("成功")),
        Localization::format(QStringLiteral("成功复制 %ld 台设备信息到剪贴板"), int64_t(records.size())), 1);
    std::weak_ptr<ExportDeviceListView> weak = self();
    // Only the success alert closes the screen; the failure alert leaves it open so the user can
    // try again.
    alert->addCancelButtonTitle(QStringLiteral("OK"), [weak] {
        if (const auto screen = weak.lock())
            screen->dismissViewControllerAnimated(true);
    });
    alert->showOnViewController(self(), true);
}
