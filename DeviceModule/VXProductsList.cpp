/*
 * Maps serial numbers and Bluetooth names to product type numbers, and type numbers to kinds,
 * localised names, Bluetooth name prefixes, fan and air-volume limits, and model names. Model
 * names come from the product list file, the Documents copy before the bundle copy. A type the
 * list lacks is looked up on the API server on a serial background queue. learnModel records each
 * answer in the Documents copy, so later calls answer from the file. One mutex serialises reading
 * and writing that file and guards the set of lookups in progress.
 */
#include "DeviceModule/VXProductsList.h"

#include "core/AppParameter.h"
#include "core/NSStringAdditions.h"
#include "core/QNURLRequest.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/TextIntValue.h"
#include "DeviceModule/VXDevID.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/URLConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcProducts, "quellbreeze.products")

namespace {

const QString kListFileName = QStringLiteral("VXProductsList.plist");
const QString kProductCode = QStringLiteral("ProductCode");
const QString kSNPrefix = QStringLiteral("SNPrefix");
constexpr double kModelLookupTimeoutSeconds = 6.0;

// ---- the list file ---------------------------------------------------------------------

std::optional<QVariantMap> readDictionary(const QString& path)
{
    const QVariant root = platform::PropertyListFile::read(path);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

QString documentsListPath()
{
    return VextoraSystem::AppDocumentsFilePatch(kListFileName);
}

// ---- the model lookup ------------------------------------------------------------------

// The link lives on the main thread's configuration object; a worker asks for it there.
QString modelLookupLink()
{
    // On the main thread the configuration is read directly; a worker blocks until the main queue
    // has read it.
    if (platform::DispatchQueue::isMainThread())
        return AppParameter::sharedAppParameter()->deviceTypeLink();
    QString link;
    platform::DispatchQueue::main()->sync([&link] { link = AppParameter::sharedAppParameter()->deviceTypeLink(); });
    return link;
}

// One synchronous request on the calling worker thread: POST with the parameter "model" in
// the query, 6 s, the reply a JSON object whose "data" is the model name when "code" is 200.
QString fetchModel(const QString& typeText)
{
    auto builder = QNURLRequest::requestWithURL(modelLookupLink(), QStringLiteral("POST"));
    if (!builder)
        return {};
    builder->addValue(typeText, QStringLiteral("model"));
    const auto request = builder->requestWithTimeout(kModelLookupTimeoutSeconds);
    if (!request)
        return {};

    platform::URLResponse response;
    platform::URLError error;
    const auto body = platform::URLConnection::sendSynchronousRequest(*request, &response, &error);
    // A missing body logs the connection error code; an HTTP status of 400 or more logs that
    // status instead.
    if (!body || response.statusCode() >= 400) {
        qCInfo(lcProducts) << "model lookup failed:" << (body ? response.statusCode() : error.code());
        return {};
    }
    const QJsonObject obj = QJsonDocument::fromJson(*body).object();
    const QJsonValue code = obj.value(QStringLiteral("code"));
    // The integer value of "code", whether it came as a number or as digits in a text.
    const bool ok200 = (code.isDouble() && std::trunc(code.toDouble()) == 200.0)
        || (code.isString() && textIntValue(code.toString()) == 200);
    const QJsonValue data = obj.value(QStringLiteral("data"));
    return ok200 && data.isString() ? data.toString() : QString();
}

std::shared_ptr<platform::DispatchQueue> lookupQueue()
{
    // Lives for the process: a lookup still waiting at exit is not joined.
    static const auto* queue = new std::shared_ptr<platform::DispatchQueue>(
        platform::DispatchQueue::serial(QStringLiteral("VXProductsList model lookup")));
    return *queue;
}

// ---- names -----------------------------------------------------------------------------

QString rangeName(int64_t t)
{
    // The ranges start one above each kind's class base, so a type such as 1000 has no range name
    // and falls through to the unknown type.
    if (t >= 1001 && t <= 1098)
        return QStringLiteral("青禾空气净化器");
    if (t >= 1101 && t <= 1198)
        return QStringLiteral("青禾空气加湿器");
    if (t >= 1201 && t <= 1298)
        return QStringLiteral("青禾新风系统");
    if (t >= 1801 && t <= 1898)
        return QStringLiteral("青禾灰尘检测器");
    if (t >= 1901 && t <= 1998)
        return QStringLiteral("青禾机械臂");
    return {};
}

QString knownName(int64_t t)
{
    // Exact names for known types; typeStringforTypeNum tries these before the range names.
    switch (t) {
    case 1001:
        return QStringLiteral("青禾超级空气净化器");
    case 1002:
    case 1003:
        return QStringLiteral("青禾空气净化器");
    case 1101:
        return QStringLiteral("青禾加湿器");
    case 1201:
        return QStringLiteral("青禾新风系统-QVN260");
    case 1801:
        return QStringLiteral("青禾灰尘检测器-Ryn");
    case 1901:
        return QStringLiteral("青禾机械臂-Q");
    default:
        return {};
    }
}

QString unknownType()
{
    return TZLocalizedString(QStringLiteral("未知类型"));
}

bool isVentilation(int64_t typeNum, const VXProductsList& list)
{
    return typeNum == 1201 || list.deviceTypeClassOfTypeNumber(typeNum) == 1200;
}

} // namespace

std::shared_ptr<VXProductsList> VXProductsList::sharedVXProductsList()
{
    // Built with make_shared and never freed, so weak_from_this in the background lookup always
    // has an owner to lock.
    static const auto* instance = new std::shared_ptr<VXProductsList>(std::make_shared<VXProductsList>());
    return *instance;
}

bool VXProductsList::isVextoraDeviceSNString(const QString& sn) const
{
    if (sn.isNull())
        return false;
    // Only the trimmed length is checked: 12 or 16 characters pass whatever they contain.
    const qsizetype n = sn.trimmed().size();
    return n == 12 || n == 16;
}

int64_t VXProductsList::devicetypeRetrieveByDeviceSN(const QString& sn) const
{
    if (!isVextoraDeviceSNString(sn))
        return 0;
    // The type is the first four characters as textIntValue reads them. For example,
    // "100212345678" gives 1002.
    const int32_t type = textIntValue(QStringView(sn).left(4));
    switch (type) {
    case 1001:
    case 1002:
    case 1003:
    case 1101:
    case 1201:
        return type;
    // Any other serial, including one whose type is outside this list such as 1250, reports type
    // 1.
    default:
        return 1;
    }
}

int64_t VXProductsList::devicetypeRetrieveByBLEName(const QString& bleName) const
{
    if (bleName.isNull())
        return 0;
    // The first four characters are the name prefix. For example, "AIR@100212345678" leaves
    // "100212345678", which gives type 1002.
    return devicetypeRetrieveByDeviceSN(bleName.mid(4));
}

int64_t VXProductsList::devicetypeRetrieveByDeviceID(const std::shared_ptr<VXDevID>& devID) const
{
    if (!devID || devID->devSN().isNull())
        return 0;
    return devicetypeRetrieveByDeviceSN(devID->devSN());
}

int64_t VXProductsList::deviceTypeClassOfTypeNumber(int64_t t) const
{
    // Each class is its base, such as 1000, and the following 98 numbers. For example, 1050 gives
    // 1000, while 1099 and 1150 give 1000 and 1100 only inside those bounds; 1099 gives 0.
    if (t >= 1000 && t <= 1098)
        return 1000;
    if (t >= 1200 && t <= 1298)
        return 1200;
    if (t >= 1100 && t <= 1198)
        return 1100;
    if (t >= 1800 && t <= 1898)
        return 1800;
    if (t >= 1900 && t <= 1998)
        return 1900;
    return 0;
}

QString VXProductsList::typeStringforTypeNum(int64_t typeNum) const
{
    QString name;
    // 1001 takes its known name. 1050 has none and takes the purifier range name. 1000 has neither
    // and becomes the localised unknown type.
    if (const QString known = knownName(typeNum); !known.isNull())
        name = TZLocalizedString(known);
    if (name.isNull()) {
        if (const QString range = rangeName(typeNum); !range.isNull())
            name = TZLocalizedString(range);
    }
    return name.isNull() ? unknownType() : name;
}

QString VXProductsList::shortTypeStringforTypeNum(int64_t t) const
{
    QString key;
    if (t >= 1001 && t <= 1098)
        key = QStringLiteral("空气净化器");
    else if (t >= 1101 && t <= 1198)
        key = QStringLiteral("空气加湿器");
    else if (t >= 1201 && t <= 1298)
        key = QStringLiteral("新风系统");
    else if (t >= 1801 && t <= 1898)
        key = QStringLiteral("灰尘检测器");
    else if (t >= 1901 && t <= 1998)
        key = QStringLiteral("机械臂");
    const QString name = key.isNull() ? QString() : TZLocalizedString(key);
    return name.isNull() ? unknownType() : name;
}

QString VXProductsList::VextoraCompany() const
{
    return TZLocalizedString(QStringLiteral("VextoraCompany"));
}

QList<int64_t> VXProductsList::typeNumsThatHaveBLEModule() const
{
    return {1001, 1002, 1003, 1201, 1801};
}

QString VXProductsList::prefixStringforTypeNum(int64_t typeNum) const
{
    // Only the 1200 class gets "FAS@".
    return deviceTypeClassOfTypeNumber(typeNum) == 1200 ? QStringLiteral("FAS@") : QStringLiteral("AIR@");
}

QString VXProductsList::bleNameOfVXDeviceWithSN(const QString& sn) const
{
    if (sn.isNull())
        return {};
    // devicetypeRetrieveByDeviceSN returns 1201 or 1, so only serials starting "1201" get "FAS@".
    // For example, "120112345678" becomes "FAS@120112345678"; longer serials keep just 12
    // characters.
    return prefixStringforTypeNum(devicetypeRetrieveByDeviceSN(sn)) + sn.left(12);
}

bool VXProductsList::guessIsSameDeviceAboutDeviceSN(const QString& sn, const QString& bleName) const
{
    if (sn.isNull() || bleName.isNull())
        return false;
    // Compares the first 12 serial characters with the name after its 4-character prefix, ignoring
    // case, the inverse of bleNameOfVXDeviceWithSN.
    return isEqualIgnoreCaseToString(sn.left(12), bleName.mid(4));
}

int32_t VXProductsList::hightSpeedFanLevelDefineOfDevie(int64_t typeNum) const
{
    // Ventilation units are type 1201 or any type in the 1200 class; every other type, including 0
    // and 1, takes the non-ventilation value.
    return isVentilation(typeNum, *this) ? 150 : 120;
}

int32_t VXProductsList::hightSpeedAirVolumeDefineOfDevie(int64_t typeNum) const
{
    return isVentilation(typeNum, *this) ? 480 : 1000;
}

int32_t VXProductsList::maxSpeedAirVolumeDefineOfDevie(int64_t typeNum) const
{
    return isVentilation(typeNum, *this) ? 320 : 1000;
}

QVariantMap VXProductsList::productsListDictFromPlist() const
{
    // The lock keeps a read from seeing a Documents copy that learnModel is still writing.
    std::lock_guard lock(m_mutex);
    if (auto documents = readDictionary(documentsListPath()))
        return *documents;
    if (auto bundle = readDictionary(platform::Paths::bundleResource(QStringLiteral("VXProductsList"), QStringLiteral("plist"))))
        return *bundle;
    return {};
}

QString VXProductsList::productCodeforTypeNumString(const QString& typeText) const
{
    if (typeText.isNull())
        return {};
    // The key is the type text, such as "1001". An entry that is missing or not a dictionary, or a
    // code that is not text, gives a null result. Callers read that null as "not known".
    const QVariant entry = productsListDictFromPlist().value(typeText);
    if (entry.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant code = entry.toMap().value(kProductCode);
    return code.typeId() == QMetaType::QString ? code.toString() : QString();
}

QString VXProductsList::productCodeforTypeNum(int64_t typeNum) const
{
    const QString code = productCodeforTypeNumString(QString::number(typeNum));
    return code.isNull() ? unknownType() : code;
}

QString VXProductsList::knownProductCode(const QString& sn) const
{
    // A serial of the wrong length answers the non-null unknown type, so callers take it as known
    // and never ask the server for it.
    if (!isVextoraDeviceSNString(sn))
        return unknownType();
    return productCodeforTypeNumString(sn.left(4));
}

QString VXProductsList::learnModel(const QString& typeText, const QString& model)
{
    std::lock_guard lock(m_mutex);
    // The write below replaces the whole Documents file, so the current list, Documents else
    // bundle, is loaded first. This keeps every existing entry.
    QVariantMap list;
    if (auto documents = readDictionary(documentsListPath()))
        list = *documents;
    else if (auto bundle = readDictionary(platform::Paths::bundleResource(QStringLiteral("VXProductsList"), QStringLiteral("plist"))))
        list = *bundle;
    // For example, typeText "1250" with model "X" adds "1250" → {ProductCode: "X", SNPrefix:
    // "1250"}, replacing any earlier entry for that type.
    list.insert(typeText, QVariantMap{{kProductCode, model}, {kSNPrefix, typeText}});
    QString error;
    if (!platform::PropertyListFile::writeXml(documentsListPath(), list, &error))
        qCWarning(lcProducts) << "could not save the learned product model:" << error;
    // The model is returned even if saving failed; then the next call for this type asks the
    // server again.
    return model;
}

QString VXProductsList::productCodeForSNString(const QString& sn)
{
    const QString known = knownProductCode(sn);
    if (!known.isNull())
        return known;
    if (platform::DispatchQueue::isMainThread()) {
        // A null completion starts the background lookup only to teach the list; the lookup is
        // skipped if one for this type is already running.
        productCodeForSNString(sn, nullptr);
        return TZLocalizedString(QStringLiteral("青禾设备"));
    }
    // Off the main thread the server is asked directly, and the calling thread waits up to the
    // lookup timeout.
    const QString model = checkTypestringFromServer(sn);
    if (model.isEmpty())
        return TZLocalizedString(QStringLiteral("青禾设备"));
    return learnModel(sn.left(4), model);
}

void VXProductsList::productCodeForSNString(const QString& sn, std::function<void(const QString&)> completion)
{
    // Results are always posted to the main queue. With no completion, nothing is delivered and
    // the lookup only fills the list.
    auto deliver = [completion](const QString& code) {
        if (completion)
            platform::DispatchQueue::main()->async([completion, code] { completion(code); });
    };
    const QString known = knownProductCode(sn);
    if (!known.isNull()) {
        deliver(known);
        return;
    }
    const QString typeText = sn.left(4);
    {
        // Screens refresh often; one question per type is enough while it is open.
        std::lock_guard lock(m_mutex);
        // Only lookups without a completion are dropped as duplicates; a caller with a completion
        // always gets its own lookup, so its callback is always answered.
        if (!completion && m_lookupsInFlight.count(typeText))
            return;
        m_lookupsInFlight.insert(typeText);
    }
    std::weak_ptr<VXProductsList> weak = weak_from_this();
    lookupQueue()->async([weak, sn, typeText, deliver] {
        auto self = weak.lock();
        if (!self)
            return;
        // An earlier lookup of the same type may have taught us the model meanwhile.
        const QString known = self->knownProductCode(sn);
        // The serial lookup queue lets a later lookup of the same type find the model an earlier
        // one learned, and skip the server.
        const QString model = known.isNull() ? self->checkTypestringFromServer(sn) : QString();
        QString code = !known.isNull() ? known
            : model.isEmpty() ? TZLocalizedString(QStringLiteral("青禾设备"))
                                       : self->learnModel(typeText, model);
        {
            std::lock_guard lock(self->m_mutex);
            // The type is released whatever the outcome, so a failed lookup can be retried by the
            // next call.
            self->m_lookupsInFlight.erase(typeText);
        }
        deliver(code);
    });
}

QString VXProductsList::checkTypestringFromServer(const QString& sn) const
{
    if (sn.isNull())
        return {};
    // fetchModel blocks on the network, so a main-thread call answers none at once.
    if (platform::DispatchQueue::isMainThread()) {
        qCWarning(lcProducts) << "the model lookup waits on the network and is not run on the main thread";
        return {};
    }
    return fetchModel(sn.left(4));
}

QString VXProductsList::storeLinkForDeviceFilter(const QString& sn) const
{
    if (sn.isNull())
        return {};
    const auto parameters = AppParameter::sharedAppParameter();
    // The general filter-shop link is the fallback for every type except the three mapped below,
    // including 1003 and the type 1 that unknown serials get.
    QString link = parameters->vxFilterStoreLink();
    switch (devicetypeRetrieveByDeviceSN(sn)) {
    case 1201:
        link = parameters->vxFilterStoreLink_QVN260();
        break;
    case 1002:
        link = parameters->vxFilterStoreLink_RLMT320C();
        break;
    case 1001:
        link = parameters->vxFilterStoreLink_RLMT320();
        break;
    default:
        break;
    }
    // Refreshed for the next call; this one answers with the link it had.
    parameters->updateOnlineParameters();
    return link;
}
