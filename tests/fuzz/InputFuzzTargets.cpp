#include "tests/fuzz/FuzzTargets.h"

#include "ble/DetectorFrame.h"
#include "ble/ControllerFrame.h"
#include "ble/bleRemoteDetectorDevice.h"
#include "core/AppParameter.h"
#include "DeviceModule/SaveDetectorInfo.h"
#include "DeviceModule/VXCleanerHardwareParameters.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDustDetector.h"
#include "registry/RemoteMessage.h"
#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"
#include "setup/ImportDeviceListView.h"
#include "weather/CityWoeID.h"
#include "weather/WeatherParameters.h"
#include "weather/YahooWeatherData.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace qbfuzz {

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return size ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) : QByteArray();
}

// ---- no network -----------------------------------------------------------------------------

// Every load fails, a moment later as a closed port would: whatever a target makes send a
// request never reaches a socket.
class RefusingTransport final : public platform::URLTransport {
public:
    void start(const platform::URLRequest&, platform::URLTransportClient* client) override
    {
        m_client = client;
        m_timer = platform::RunLoopTimer::schedule(0, false, [this] {
            if (auto* client = std::exchange(m_client, nullptr))
                client->transportDidFail(platform::URLError(platform::URLError::CannotConnectToHost, QStringLiteral("fuzzing")));
        });
    }
    platform::URLTransportResult loadSynchronously(const platform::URLRequest&) override
    {
        return {platform::URLError(platform::URLError::CannotConnectToHost, QStringLiteral("fuzzing")), {}, {}};
    }
    void cancel() override
    {
        m_client = nullptr;
        if (m_timer)
            m_timer->invalidate();
    }
    ~RefusingTransport() override { cancel(); }

private:
    platform::URLTransportClient* m_client = nullptr;
    std::shared_ptr<platform::RunLoopTimer> m_timer;
};

// The notice client's chain after a reply (sign-in, token upload, subscription sync) runs to
// its end against refusing transports: an XMPP account and a push-service id exist, so no
// step waits for one, and no XMPP server is configured.
// Done for every input: a test program's cases put back the transports and clear the stored
// account between tests, and the replay of one corpus must not lean on another's setup.
void prepareOfflineServices()
{
    platform::URLTransport::setFactory([] { return std::make_unique<RefusingTransport>(); });
    // Written only when missing: each write goes to disk.
    if (!platform::Settings::string(QStringLiteral("xmpp/host")).isEmpty())
        platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    const auto parameters = AppParameter::sharedAppParameter();
    if (parameters->registedXMPPUDIDString() != QLatin1String("fuzzaccount"))
        parameters->setRegistedXMPPUDIDString(QStringLiteral("fuzzaccount"));
    if (parameters->aliyunPushToken() != QLatin1String("fuzzpushid"))
        parameters->setAliyunPushToken(QStringLiteral("fuzzpushid"));
}

// Long enough for every delayed step of a reply: the subscription sync spaces its requests
// 3 s apart, and an input holds at most a few thousand ids.
constexpr double kSettleSeconds = 6.0 * 3600;

} // namespace

const QStringList& allowedArchiveClasses(uint8_t selector)
{
    static const QList<QStringList> table{
        {VXDevID::kClassName},
        CityWoeID::archiveClasses(),
        {SaveDetectorInfo::kClassName},
        {RemoteMessage::kClassName},
        WeatherParameters::archiveClasses(),
        {VXCleanerHardwareParameters::kClassName},
        {VXVentilationHardwareParameter::kClassName},
        CityWoeID::archiveClasses() + QStringList{VXDevID::kClassName},
    };
    return table[selector % table.size()];
}

namespace {

// Making a link starts the thread of its send queue: two links live for the process, each
// brought back to an empty receive buffer for every input.
bleRemoteDetectorDevice& emptiedLink(int which)
{
    static const auto* links = new std::array<std::shared_ptr<bleRemoteDetectorDevice>, 2>{
        bleRemoteDetectorDevice::create(), bleRemoteDetectorDevice::create()};
    bleRemoteDetectorDevice& link = *links->at(size_t(which));
    // More than the buffer holds drops what it held; a whole empty frame ends one begun.
    link.receiveData(QByteArray(bleRemoteDetectorDevice::kReceiveBufferSize + 1, '\0'));
    link.receiveData(QByteArray("\x99\x88\0\0\x0c\0\0\0\0\0\0\0", 12));
    if (link.receiveBufferLength() != 0)
        broken("a link does not empty its receive buffer");
    return link;
}

} // namespace

void fuzzPropertyList(const uint8_t* data, size_t size)
{
    // Both forms, as a bundle file is read (the binary one through the check the user defaults
    // and the keyed archives use).
    const QVariant value = platform::PropertyListFile::fromData(bytesOf(data, size));
    if (!value.isValid())
        return;
    // What was read is written again and reads back.
    const platform::PropertyList::Node again = platform::PropertyList::fromVariant(value);
    if (!again)
        return; // a value the writer refuses (a date beyond its range)
    const QByteArray written = platform::PropertyList::toBinary(again.get());
    if (written.isEmpty() || !platform::PropertyList::parseBinary(written))
        broken("a written property list does not read back");
}

void fuzzKeyedArchive(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const QStringList& allowed = allowedArchiveClasses(data[0]);
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    QString error;
    if (const platform::CodablePtr object = platform::KeyedUnarchiver::unarchiveObject(bytes, allowed, &error)) {
        bool allowedHere = allowed.contains(object->className());
        for (const QString& base : object->classHierarchy())
            allowedHere = allowedHere || allowed.contains(base);
        if (!allowedHere)
            broken("an object of a class the call site does not allow");
        // What was decoded is stored again and decodes again.
        const QByteArray archive = platform::KeyedArchiver::archivedDataWithRootObject(object.get());
        const platform::CodablePtr back = platform::KeyedUnarchiver::unarchiveObject(archive, allowed, &error);
        if (!back || back->className() != object->className())
            broken("a decoded record does not decode again once archived");
    }
    bool ok = false;
    const QList<platform::CodablePtr> list = platform::KeyedUnarchiver::unarchiveObjects(bytes, allowed, &ok, &error);
    if (!ok && !list.isEmpty())
        broken("a refused list with elements");
    platform::KeyedUnarchiver::unarchiveValue(bytes, &ok, &error);
}

void fuzzNoticeService(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    prepareOfflineServices();
    platform::VirtualClock clock;
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    store->setLocalSavedMessageDic(QHash<QString, RemoteMessagePtr>());
    const QByteArray body = bytesOf(data + 1, size - 1);
    // 0: a push payload; otherwise a reply to the request of that tag.
    const int64_t tag = data[0] % (RemotePushNoticeCommunicatMgr::TagMarkRead + 1);
    if (tag == 0) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const std::optional<QVariantMap> payload = document.isObject() ? std::optional(document.object().toVariantMap())
                                                                        : std::nullopt;
        const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
        if (const RemoteMessagePtr notice = client->decodeAPNServerNotification(payload)) {
            if (notice->MID().isNull())
                broken("a push notice without an id");
        }
    } else {
        auto client = std::make_shared<RemotePushNoticeCommunicatMgr>();
        const auto connection = platform::URLConnection::connectionWithRequest(
            platform::URLRequest(QUrl(QStringLiteral("https://127.0.0.1:9/user"))), nullptr, false);
        connection->setTag(tag);
        connection->receiveData() = body;
        client->connectionDidFinishLoading(*connection);
        for (const auto& list : {client->serverSavedDeviceList(), client->serverSavedCityList()}) {
            for (const QString& id : list.value_or(QStringList())) {
                if (id.isNull())
                    broken("a null id in a subscription list");
            }
        }
    }
    for (const RemoteMessagePtr& notice : store->savedMessages()) {
        if (!notice || notice->MID().isNull())
            broken("a stored notice without an id");
    }
    clock.advance(kSettleSeconds);
}

void fuzzDeviceListImport(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(bytesOf(data, size));
    auto view = std::make_shared<ImportDeviceListView>();
    const int usable = view->setImportDeviceListString(text);
    if ((usable == 0) != (view->TotalDeviceCount() > 0))
        broken("the answer and the device count disagree");
    // The records the screen holds, as it would import them.
    QString previousName;
    for (const auto& section : view->datasourceArray()) {
        for (const auto& record : section) {
            if (!record || record->devID().size() != 24 || record->devSN().isEmpty() || record->devSN().size() > 20
                || record->blePassword().size() != 6 || record->devName().size() > DeviceListClipboardFormat::MaxNameLength)
                broken("an imported record outside its rules");
            // Names as an import over a followed entry joins them.
            DeviceListClipboardFormat::mergedName(previousName, record->devName());
            previousName = record->devName();
        }
    }
}

void fuzzDetectorFrames(const uint8_t* data, size_t size)
{
    bleRemoteDetectorDevice* link = &emptiedLink(0);
    // Notification values: each a length byte (at most 40) and that many bytes.
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] % 41, size - at - 1);
        link->receiveData(bytesOf(data + at + 1, length));
        if (link->receiveBufferLength() > bleRemoteDetectorDevice::kReceiveBufferSize)
            broken("the receive buffer overflows");
        at += 1 + length;
    }
    const uint32_t length = size > 0xFFFF ? 0xFFFF : uint32_t(size);
    const int32_t verdict = link->OnCommandByte(data, length);
    if (verdict != 0 && verdict != -3)
        broken("a frame result outside 0 and -3");

    // The records a frame carries, applied to a detector.
    VXDustDetector detector;
    if (const auto fixed = VXDetectorFixedInfo::fromBytes(data, size))
        detector.updateDetectorFixedInfo(&*fixed);
    if (const auto variable = VXDetectorVariableInfo::fromBytes(data, size))
        detector.updateDetectorVariableInfo(&*variable);

    // A frame this side builds around the input checks and reassembles from 20-byte chunks.
    if (size < 2)
        return;
    const uint16_t command = uint16_t(data[0] | (data[1] << 8));
    uint32_t total = 0;
    uint8_t* frame = PackDetectorFrame(command, data + 2, uint32_t(std::min<size_t>(size - 2, 1000)), &total);
    if (!frame)
        return;
    if (link->OnCommandByte(frame, total) != 0)
        broken("a built frame fails its checksum");
    bleRemoteDetectorDevice* fresh = &emptiedLink(1);
    for (uint32_t offset = 0; offset < total; offset += kDetectorFrameChunkSize)
        fresh->receiveData(QByteArray(reinterpret_cast<const char*>(frame) + offset, kDetectorFrameChunkSize));
    if (fresh->receiveBufferLength() != 0)
        broken("a whole built frame is left in the receive buffer");
    BleSafeFree(frame);
}

void fuzzWeatherFeed(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    if (const WeatherParametersPtr weather = YahooWeatherData::parseYWeatherXmlData(bytes)) {
        // A parsed feed is cached as an archive and read back from it.
        const QByteArray archive = platform::KeyedArchiver::archivedDataWithRootObject(weather);
        QString error;
        if (!platform::KeyedUnarchiver::unarchive<WeatherParameters>(archive, WeatherParameters::archiveClasses(), &error))
            broken("a parsed feed does not decode once archived");
    }
    // The feed's date and time texts.
    const QString text = QString::fromUtf8(bytes.left(256));
    YahooWeatherData::formattYahooSunDateString(text);
    YahooWeatherData::formattYahooForecastDateString(text);
    YahooWeatherData::formattYahoolastbuildDateString(text);
    const int32_t month = YahooWeatherData::transMouthFromString(text);
    (void)month;
    if (size >= 1)
        YahooWeatherData::transHour(int32_t(int8_t(data[0])), text);
}

} // namespace qbfuzz
