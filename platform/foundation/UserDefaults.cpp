#include "UserDefaults.h"

#include "Paths.h"

namespace platform {

struct UserDefaults::Impl {};
UserDefaults::UserDefaults() : d(std::make_unique<Impl>()) {}
UserDefaults::~UserDefaults() = default;
UserDefaults& UserDefaults::standard()
{
    static auto* defaults = new UserDefaults;
    return *defaults;
}
QString UserDefaults::fileName() { return QStringLiteral("com.mero.Quellbreeze.plist"); }
QVariant UserDefaults::objectForKey(const QString&) const { return {}; }
bool UserDefaults::setObject(const QVariant&, const QString&) { return false; }
void UserDefaults::removeObjectForKey(const QString&) {}
void UserDefaults::setInteger(int64_t, const QString&) {}
void UserDefaults::setBool(bool, const QString&) {}
void UserDefaults::setDouble(double, const QString&) {}
QString UserDefaults::stringForKey(const QString&) const { return {}; }
int64_t UserDefaults::integerForKey(const QString&) const { return 0; }
bool UserDefaults::boolForKey(const QString&) const { return false; }
double UserDefaults::doubleForKey(const QString&) const { return 0; }
QByteArray UserDefaults::dataForKey(const QString&) const { return {}; }
QVariantList UserDefaults::arrayForKey(const QString&) const { return {}; }
QVariantMap UserDefaults::dictionaryForKey(const QString&) const { return {}; }
QStringList UserDefaults::stringArrayForKey(const QString&) const { return {}; }
QVariantMap UserDefaults::dictionaryRepresentation() const { return {}; }
bool UserDefaults::synchronize() { return false; }
QString UserDefaults::filePath() const { return Paths::preferences() + QLatin1Char('/') + fileName(); }
uint64_t UserDefaults::writeCount() const { return 0; }

} // namespace platform
