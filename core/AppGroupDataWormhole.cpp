/*
 * Keeps one process-wide wrapper around the app-group message channel and writes the followed-city
 * and purifier archive lists into it under fixed identifiers. The constructor opens the channel.
 * passArchives is the shared path that turns an optional list into either a cleared message or a
 * QVariantList of byte arrays.
 */
#include "core/AppGroupDataWormhole.h"

#include <QVariantList>

#include <mutex>

std::shared_ptr<AppGroupDataWormhole> AppGroupDataWormhole::sharedAppGroupDataWormhole()
{
    static std::once_flag once;
    static std::shared_ptr<AppGroupDataWormhole> instance;
    // call_once makes the first creation thread-safe, and later calls return the same shared
    // instance.
    std::call_once(once, [] { instance = std::make_shared<AppGroupDataWormhole>(); });
    return instance;
}

AppGroupDataWormhole::AppGroupDataWormhole() : QNMultiDelegateObject(QStringLiteral("AppGroupDataWormhole"))
{
    initAppgroupDataWormhole();
}

AppGroupDataWormhole::~AppGroupDataWormhole() = default;

void AppGroupDataWormhole::initAppgroupDataWormhole()
{
    m_wormhole = std::make_shared<platform::AppGroupMessageChannel>(QString::fromLatin1(ApplicationGroupIdentifier),
                                                                    QString::fromLatin1(MessageDirectory));
    // The watch writes these; the phone has no use for them.
    for (const char* identifier : {ExtUserCityIDArray, ExtUserPurifyIDArray, ExtPhoneXMPPID})
        m_wormhole->listenForMessageWithIdentifier(QString::fromLatin1(identifier), [](const QVariant&) {});
}

void AppGroupDataWormhole::passWormholeCityIDArray(const std::optional<QList<QByteArray>>& cityArchives)
{
    passArchives(cityArchives, QString::fromLatin1(UserCityIDArray));
}

void AppGroupDataWormhole::passWormholePurifyDeviceIDArray(const std::optional<QList<QByteArray>>& purifierArchives)
{
    passArchives(purifierArchives, QString::fromLatin1(UserPurifyIDArray));
}

void AppGroupDataWormhole::passWormholePhoneXmppUDID(const QString&)
{
}

void AppGroupDataWormhole::passArchives(const std::optional<QList<QByteArray>>& archives, const QString& identifier)
{
    // After setWormhole is given a null channel, every pass is ignored.
    if (!m_wormhole)
        return;
    // A missing list clears the message, whereas an empty list still writes an empty array.
    if (!archives) {
        m_wormhole->clearMessageContentsForIdentifier(identifier);
        return;
    }
    QVariantList list;
    list.reserve(archives->size());
    for (const QByteArray& archive : *archives)
        list.append(archive);
    // The archives are passed as stored; this code neither parses nor checks them.
    m_wormhole->passMessageObject(list, identifier);
}
