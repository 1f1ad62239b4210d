/*
 * Lists the devices decoded from clipboard text and follows the selected ones.
 * setImportDeviceListString must run before the screen loads: it fills the parallel section lists
 * and counts and arms m_firstLoad. The first viewWillAppear then selects every row. Importing
 * walks the selection in table order, registers each device with the server, merges names with
 * followed entries and adds it to the user's lists. Acknowledging the result closes the screen and
 * then tells the main screen to refresh.
 */
#include "setup/ImportDeviceListView.h"

#include "core/QNCompatibleAlert.h"
#include "registry/AppDeviceRegister.h"
#include "registry/AppUser.h"

#include "platform/foundation/Localization.h"

using namespace platform;

ImportDeviceListView::ImportDeviceListView() = default;

std::shared_ptr<ImportDeviceListView> ImportDeviceListView::self()
{
    return std::static_pointer_cast<ImportDeviceListView>(shared_from_this());
}

QString ImportDeviceListView::screenTitle() const
{
    return QStringLiteral("导入设备列表");
}

QString ImportDeviceListView::actionTitle() const
{
    return QStringLiteral("导入");
}

// ---- parsing ------------------------------------------------------------------------------------

int ImportDeviceListView::setImportDeviceListString(const QString& text)
{
    // Undecodable text yields nothing, and the screen's current lists are left untouched.
    const auto devices = DeviceListClipboardFormat::decode(text);
    if (!devices)
        return -1;
    // The counts are set before the emptiness check, so a decode with two empty lists still leaves
    // both counts at 0 and returns -1.
    m_ventilationCount = devices->ventilations.size();
    m_purifierCount = devices->purifiers.size();
    m_datasourceArray.clear();
    m_sectionKinds.clear();
    if (!devices->ventilations.isEmpty()) {
        m_datasourceArray.append(devices->ventilations);
        m_sectionKinds.append(VentilationClass);
    }
    if (!devices->purifiers.isEmpty()) {
        m_datasourceArray.append(devices->purifiers);
        m_sectionKinds.append(PurifierClass);
    }
    if (m_datasourceArray.isEmpty())
        return -1;
    // Rearms the one-time select-all for the next appearance.
    m_firstLoad = true;
    return 0;
}

// ---- screen -------------------------------------------------------------------------------------

void ImportDeviceListView::viewDidLoad()
{
    DeviceListTransferView::viewDidLoad();
    m_isSelectedAllDevice = false;
    m_selectedDevIDs.clear();
    // viewDidLoad also arms the select-all, so it runs on the first appearance even when the text
    // was set earlier.
    m_firstLoad = true;
    DeviceListTable()->reloadData();
}

void ImportDeviceListView::viewWillAppear(bool animated)
{
    DeviceListTransferView::viewWillAppear(animated);
    if (!m_firstLoad)
        return;
    m_firstLoad = false;
    // The table is laid out before the select-all handler runs on it. The flag keeps later
    // appearances from overriding the user's choice.
    DeviceListTable()->layoutIfNeeded();
    OnSelectAllButtonClicked(SelectAllButton());
}

std::shared_ptr<VXDevID> ImportDeviceListView::followedEntryLike(const std::shared_ptr<VXDevID>& record, int64_t typeClass)
{
    if (!record || (typeClass != VentilationClass && typeClass != PurifierClass))
        return nullptr;
    const auto user = AppUser::sharedAppUser();
    const DevIDList& followed = typeClass == VentilationClass ? user->attentionVentilations() : user->attentionCleaners();
    // Both id and serial must match, ignoring case: a record with id "ab12" and serial "sn9"
    // matches a followed entry with "AB12" and "SN9". The first such entry wins.
    for (const auto& entry : followed)
        if (entry && entry->devID().compare(record->devID(), Qt::CaseInsensitive) == 0
            && entry->devSN().compare(record->devSN(), Qt::CaseInsensitive) == 0)
            return entry;
    return nullptr;
}

UITableViewCell* ImportDeviceListView::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    auto* cell = qobject_cast<ImportDeviceListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(ImportDeviceListCell::ReuseIdentifier)));
    if (!cell)
        cell = ImportDeviceListCell::loadFromNib();
    cell->setTag(indexPath.row);
    const auto record = m_datasourceArray.value(indexPath.section).value(indexPath.row);
    if (!record)
        return cell;
    cell->DeviceNameLabel()->setText(record->devName());
    // The kind comes from the serial alone. A serial of neither kind never finds a followed entry,
    // so only the serial is shown.
    const auto followed = followedEntryLike(record, DeviceListClipboardFormat::typeClassOfSN(record->devSN()));
    if (followed)
        cell->DeviceSNLabel()->setText(Localization::format(QStringLiteral("%@  (已添加：%@)"), record->devSN(), followed->devName()));
    else
        cell->DeviceSNLabel()->setText(record->devSN());
    return cell;
}

// ---- import -------------------------------------------------------------------------------------

void ImportDeviceListView::OnImportButtonClicked(UIControl*)
{
    const auto registrar = AppDeviceRegister::sharedAppDeviceRegister();
    const auto user = AppUser::sharedAppUser();
    int imported = 0;
    for (const auto& record : selectedInTableOrder()) {
        // Selected records whose serial maps to neither kind are skipped and not counted.
        const int64_t typeClass = DeviceListClipboardFormat::typeClassOfSN(record->devSN());
        if (typeClass != VentilationClass && typeClass != PurifierClass)
            continue;
        // The first failed server registration ends the import. Devices imported before it stay in
        // the user's lists; with three selected and the second failing, the message reports 1.
        if (!registrar->ServerRegistDeviceID(record->devID())) {
            showResult(true, imported);
            return;
        }
        const DevIDList& followed = typeClass == VentilationClass ? user->attentionVentilations() : user->attentionCleaners();
        // Unlike followedEntryLike, the name merge matches on serial alone, and only against the
        // first entry found.
        for (const auto& entry : followed) {
            if (entry && entry->devSN().compare(record->devSN(), Qt::CaseInsensitive) == 0) {
                record->setDevName(DeviceListClipboardFormat::mergedName(entry->devName(), record->devName()));
                break;
            }
        }
        if (typeClass == VentilationClass)
            user->importAttentionVentilationID(record);
        else
            user->importAttentionCleanerID(record);
        ++imported;
    }
    showResult(false, imported);
}

void ImportDeviceListView::showResult(bool failed, int imported)
{
    const QString title = failed ? QStringLiteral("错误") : QStringLiteral("成功");
    const QString message = failed
        ? Localization::format(QStringLiteral("已导入 %d 台设备信息，发生网络连接错误，请确认手机能够联网。或尝试关闭导致通信错误的VPN."), imported)
        : Localization::format(QStringLiteral("成功导入 %d 台设备信息"), imported);
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    std::weak_ptr<ImportDeviceListView> weak = self();
    alert->addCancelButtonTitle(QStringLiteral("OK"), [weak] {
        const auto screen = weak.lock();
        if (!screen)
            return;
        // The content view is captured weakly, so a main screen released meanwhile is skipped. It
        // is told of the new devices and redrawn only after this screen's dismissal completes.
        std::weak_ptr<ImportDeviceListSuperContentView> content = screen->m_superContentView;
        screen->dismissViewControllerAnimated(true, [content] {
            const auto main = content.lock();
            if (!main)
                return;
            main->OnNewDeviceIDAddInApp();
            main->RefreshView();
        });
    });
    alert->showOnViewController(self(), true);
}
