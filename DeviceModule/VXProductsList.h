#pragma once
// The product catalogue: serial numbers and Bluetooth names to product type numbers, type
// numbers to kinds, names and limits, and model names (product codes) from the product list
// file, learning models it does not know from the API server.
//
// A serial number begins with its four-digit type number. Kinds: 1000-1098 purifiers,
// 1100-1198 humidifiers, 1200-1298 ventilation units, 1800-1898 dust detectors, 1900-1998
// robot arms.
//
// The product list is "VXProductsList.plist", a dictionary keyed by the type number text
// ("1001") whose values hold "ProductCode" (the model name) and "SNPrefix" (the type text).
// The bundle's copy is read-only; once a model has been learned from the server, a full copy
// with the learned models is written to Documents and read instead.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

class VXDevID;

class VXProductsList : public std::enable_shared_from_this<VXProductsList> {
public:
    static std::shared_ptr<VXProductsList> sharedVXProductsList();

    // Serial numbers and names.
    bool isVextoraDeviceSNString(const QString& sn) const;
    int64_t devicetypeRetrieveByDeviceSN(const QString& sn) const;
    int64_t devicetypeRetrieveByBLEName(const QString& bleName) const;
    int64_t devicetypeRetrieveByDeviceID(const std::shared_ptr<VXDevID>& devID) const;
    int64_t deviceTypeClassOfTypeNumber(int64_t typeNum) const;

    // Names (localised).
    QString typeStringforTypeNum(int64_t typeNum) const;
    QString shortTypeStringforTypeNum(int64_t typeNum) const;
    QString VextoraCompany() const;

    QList<int64_t> typeNumsThatHaveBLEModule() const;
    QString prefixStringforTypeNum(int64_t typeNum) const;
    QString bleNameOfVXDeviceWithSN(const QString& sn) const;
    bool guessIsSameDeviceAboutDeviceSN(const QString& sn, const QString& bleName) const;

    // Per-kind limits.
    int32_t hightSpeedFanLevelDefineOfDevie(int64_t typeNum) const;
    int32_t hightSpeedAirVolumeDefineOfDevie(int64_t typeNum) const;
    int32_t maxSpeedAirVolumeDefineOfDevie(int64_t typeNum) const;

    // The product list: the Documents copy, else the bundle copy; empty when neither reads.
    QVariantMap productsListDictFromPlist() const;
    QString productCodeforTypeNumString(const QString& typeText) const;
    QString productCodeforTypeNum(int64_t typeNum) const;

    // The model name of a serial number. Answers at once from the product list. A model the
    // list does not know is asked of the server, which may take up to 6 s: off the main
    // thread this call waits for the answer; on the main thread it never waits, but starts
    // the lookup in the background (so that the next call finds the learned model) and
    // answers the localised "青禾设备" for now.
    QString productCodeForSNString(const QString& sn);
    // The same answer without ever blocking: `completion` runs on the main queue, at once
    // from the list or when the server has answered.
    void productCodeForSNString(const QString& sn, std::function<void(const QString&)> completion);

    // The model name the API server gives for the serial's type, or none. Waits up to 6 s
    // for the reply, so it must not run on the main thread; there it answers none at once.
    QString checkTypestringFromServer(const QString& sn) const;

    // The filter-shop link for a device; none for none.
    QString storeLinkForDeviceFilter(const QString& sn) const;

private:
    QString learnModel(const QString& typeText, const QString& model);
    QString knownProductCode(const QString& sn) const;

    mutable std::mutex m_mutex; // guards the Documents copy and the lookups in flight
    std::set<QString> m_lookupsInFlight;
};
