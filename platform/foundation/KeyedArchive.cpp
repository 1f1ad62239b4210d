#include "KeyedArchive.h"

namespace platform {

Codable::~Codable() = default;
QStringList Codable::classHierarchy() const { return {className(), QStringLiteral("NSObject")}; }

struct KeyedArchiver::Impl {};
KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;
QByteArray KeyedArchiver::archivedDataWithRootObject(const Codable*) { return {}; }
QByteArray KeyedArchiver::archivedDataWithRootObjects(const QList<CodablePtr>&) { return {}; }
QByteArray KeyedArchiver::archivedDataWithRootValue(const QVariant&) { return {}; }
void KeyedArchiver::encodeObject(const Codable*, const QString&) {}
void KeyedArchiver::encodeString(const QString&, const QString&) {}
void KeyedArchiver::encodeData(const QByteArray&, const QString&) {}
void KeyedArchiver::encodeDate(const QDateTime&, const QString&) {}
void KeyedArchiver::encodeInt32(int32_t, const QString&) {}
void KeyedArchiver::encodeInt64(int64_t, const QString&) {}
void KeyedArchiver::encodeBool(bool, const QString&) {}
void KeyedArchiver::encodeDouble(double, const QString&) {}
void KeyedArchiver::encodeFloat(float, const QString&) {}
void KeyedArchiver::encodeObjects(const QList<CodablePtr>&, const QString&) {}
void KeyedArchiver::encodeArray(const QVariantList&, const QString&) {}
void KeyedArchiver::encodeDictionary(const QVariantMap&, const QString&) {}
void KeyedArchiver::encodeValue(const QVariant&, const QString&) {}
void KeyedArchiver::encodeArchivedObject(const Codable*, const QString&) {}
bool KeyedArchiver::hasError() const { return false; }
QString KeyedArchiver::error() const { return {}; }

struct KeyedUnarchiver::Impl {};
void KeyedUnarchiver::registerClass(const QString&, Factory) {}
bool KeyedUnarchiver::isClassRegistered(const QString&) { return false; }
CodablePtr KeyedUnarchiver::unarchiveObject(const QByteArray&, const QStringList&, QString*) { return {}; }
QList<CodablePtr> KeyedUnarchiver::unarchiveObjects(const QByteArray&, const QStringList&, bool* ok, QString*)
{
    if (ok)
        *ok = false;
    return {};
}
QVariant KeyedUnarchiver::unarchiveValue(const QByteArray&, bool* ok, QString*)
{
    if (ok)
        *ok = false;
    return {};
}
KeyedUnarchiver::KeyedUnarchiver(const QByteArray&) : d(std::make_unique<Impl>()) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;
bool KeyedUnarchiver::isValid() const { return false; }
bool KeyedUnarchiver::hasError() const { return true; }
QString KeyedUnarchiver::error() const { return {}; }
void KeyedUnarchiver::failWithError(const QString&) {}
CodablePtr KeyedUnarchiver::decodeRootObject(const QStringList&) { return {}; }
QList<CodablePtr> KeyedUnarchiver::decodeRootObjects(const QStringList&) { return {}; }
QVariant KeyedUnarchiver::decodeRootValue() { return {}; }
bool KeyedUnarchiver::containsValueForKey(const QString&) const { return false; }
CodablePtr KeyedUnarchiver::decodeObject(const QString&, const QStringList&) { return {}; }
QString KeyedUnarchiver::decodeString(const QString&) { return {}; }
QByteArray KeyedUnarchiver::decodeData(const QString&) { return {}; }
QDateTime KeyedUnarchiver::decodeDate(const QString&) { return {}; }
int32_t KeyedUnarchiver::decodeInt32(const QString&) { return 0; }
int64_t KeyedUnarchiver::decodeInt64(const QString&) { return 0; }
bool KeyedUnarchiver::decodeBool(const QString&) { return false; }
double KeyedUnarchiver::decodeDouble(const QString&) { return 0; }
float KeyedUnarchiver::decodeFloat(const QString&) { return 0; }
QList<CodablePtr> KeyedUnarchiver::decodeObjects(const QString&, const QStringList&) { return {}; }
QVariantList KeyedUnarchiver::decodeArray(const QString&) { return {}; }
QVariantMap KeyedUnarchiver::decodeDictionary(const QString&) { return {}; }
QVariant KeyedUnarchiver::decodeValue(const QString&) { return {}; }
CodablePtr KeyedUnarchiver::decodeArchivedObject(const QString&, const QStringList&) { return {}; }

} // namespace platform
