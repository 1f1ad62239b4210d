#include "setup/ImportDeviceListView.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "registry/AppDeviceRegister.h"
#include "registry/AppUser.h"

#include "platform/foundation/Localization.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace platform;

namespace {

const QString kSN = QStringLiteral("SN");
const QString kID = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");
const QString kPassword = QStringLiteral("Password");
const QString kNameSeparator = QStringLiteral(" & ");

// At most `max` characters, never cutting a character outside the basic plane in two.
QString cutToLength(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace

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

std::shared_ptr<VXDevID> ImportDeviceListView::recordFromElement(const QJsonValue& element)
{
    if (!element.isObject())
        return nullptr;
    const QJsonObject object = element.toObject();
    for (const QString& member : {kSN, kID, kName, kPassword})
        if (!object.value(member).isString())
            return nullptr;
    // Each member is checked before it can become an XMPP address, a request parameter or a
    // Bluetooth password.
    const QString sn = object.value(kSN).toString();
    const QString id = object.value(kID).toString();
    QString password = object.value(kPassword).toString();
    if (!VextoraSystem::isVextoraPurifyDeviceIDstr(id) || sn.isEmpty() || !VextoraSystem::isVextoraPurifyDeviceSNstr(sn))
        return nullptr;
    if (password.isEmpty())
        password = VXDevID::defaultBlePassword();
    else if (!VextoraSystem::isVextoraBluetoothPassword(password))
        return nullptr;
    auto record = std::make_shared<VXDevID>();
    record->setDevSN(sn);
    record->setDevID(id);
    record->setDevName(cutToLength(object.value(kName).toString(), MaxNameLength));
    record->setBlePassword(password);
    return record;
}

int ImportDeviceListView::setImportDeviceListString(const QString& text)
{
    if (text.isNull())
        return -1;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return -1;
    m_ventilationCount = 0;
    m_purifierCount = 0;
    DevIDList ventilations;
    DevIDList purifiers;
    for (const QJsonValue& element : document.array()) {
        const auto record = recordFromElement(element);
        if (!record)
            continue;
        const int64_t typeClass = typeClassOfSN(record->devSN());
        if (typeClass == VentilationClass) {
            ventilations.append(record);
            ++m_ventilationCount;
        } else if (typeClass == PurifierClass) {
            purifiers.append(record);
            ++m_purifierCount;
        }
    }
    m_datasourceArray.clear();
    m_sectionKinds.clear();
    if (!ventilations.isEmpty()) {
        m_datasourceArray.append(ventilations);
        m_sectionKinds.append(VentilationClass);
    }
    if (!purifiers.isEmpty()) {
        m_datasourceArray.append(purifiers);
        m_sectionKinds.append(PurifierClass);
    }
    if (m_datasourceArray.isEmpty())
        return -1;
    m_firstLoad = true;
    return 0;
}

// ---- screen -------------------------------------------------------------------------------------

void ImportDeviceListView::viewDidLoad()
{
    DeviceListTransferView::viewDidLoad();
    m_isSelectedAllDevice = false;
    m_selectedDevIDs.clear();
    m_firstLoad = true;
    DeviceListTable()->reloadData();
}

void ImportDeviceListView::viewWillAppear(bool animated)
{
    DeviceListTransferView::viewWillAppear(animated);
    if (!m_firstLoad)
        return;
    m_firstLoad = false;
    DeviceListTable()->layoutIfNeeded();
    OnSelectAllButtonClicked(SelectAllButton());
}

std::shared_ptr<VXDevID> ImportDeviceListView::followedEntryLike(const std::shared_ptr<VXDevID>& record, int64_t typeClass)
{
    if (!record || (typeClass != VentilationClass && typeClass != PurifierClass))
        return nullptr;
    const auto user = AppUser::sharedAppUser();
    const DevIDList& followed = typeClass == VentilationClass ? user->attentionVentilations() : user->attentionCleaners();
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
    const auto followed = followedEntryLike(record, typeClassOfSN(record->devSN()));
    if (followed)
        cell->DeviceSNLabel()->setText(Localization::format(QStringLiteral("%@  (已添加：%@)"), record->devSN(), followed->devName()));
    else
        cell->DeviceSNLabel()->setText(record->devSN());
    return cell;
}

// ---- import -------------------------------------------------------------------------------------

QString ImportDeviceListView::mergedName(const QString& followedName, const QString& importedName)
{
    if (followedName.compare(importedName, Qt::CaseInsensitive) == 0)
        return importedName;
    // A name imported before is one of the parts already: appending it again would make every
    // re-import of the same list grow the name.
    for (const QString& part : followedName.split(kNameSeparator))
        if (part.compare(importedName, Qt::CaseInsensitive) == 0)
            return followedName;
    return followedName + kNameSeparator + importedName;
}

void ImportDeviceListView::OnImportButtonClicked(UIControl*)
{
    const auto registrar = AppDeviceRegister::sharedAppDeviceRegister();
    const auto user = AppUser::sharedAppUser();
    int imported = 0;
    for (const auto& record : selectedInTableOrder()) {
        const int64_t typeClass = typeClassOfSN(record->devSN());
        if (typeClass != VentilationClass && typeClass != PurifierClass)
            continue;
        if (!registrar->ServerRegistDeviceID(record->devID())) {
            showResult(true, imported);
            return;
        }
        const DevIDList& followed = typeClass == VentilationClass ? user->attentionVentilations() : user->attentionCleaners();
        for (const auto& entry : followed) {
            if (entry && entry->devSN().compare(record->devSN(), Qt::CaseInsensitive) == 0) {
                record->setDevName(mergedName(entry->devName(), record->devName()));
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
