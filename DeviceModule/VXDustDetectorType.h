#pragma once
// A dust detector type: its id and the description the bundle's type list gives it
// ("VXDectorTypeList.plist": a dictionary keyed by the id as decimal text, each entry a
// dictionary with "TypeDiscript").

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

class VXDustDetectorType {
public:
    VXDustDetectorType() = default;

    int32_t detectorTypeID() const { return m_detectorTypeID; }
    // Stores the id and reloads the description: with the type list present, the entry's
    // text (none when the list has no entry for the id); without the list it stays.
    void setDetectorTypeID(int32_t typeID);

    const QString& discriptType() const { return m_discriptType; }

    // A dictionary property list of the bundle by resource name ("VXDectorTypeList"); none
    // when the file is missing or is not a readable dictionary.
    static std::optional<QVariantMap> bundleDictionary(const QString& name);

private:
    int32_t m_detectorTypeID = 1;
    QString m_discriptType;
};
