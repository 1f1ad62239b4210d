#include "weather/VXCityList.h"

#include "weather/VXCityListNew.h"

#include "platform/foundation/Paths.h"

#include <QFile>
#include <QLoggingCategory>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcCityList, "qb.weather.citylist")

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The columns read, in this order; other columns of the table are left alone.
constexpr const char* kSelectByPinyin =
    "SELECT id, province, name, pinyin, woeid, zipcode FROM t_city_woeid WHERE pinyin LIKE ?1";
constexpr const char* kSelectById =
    "SELECT id, province, name, pinyin, woeid, zipcode FROM t_city_woeid WHERE id = ?1";

Database openDatabase()
{
    const QString path = VXCityList::databasePath();
    if (path.isNull())
        return nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcCityList, "city database cannot be opened: %s", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    return Database(db);
}

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        qCWarning(lcCityList, "city database query refused: %s", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    return Statement(statement);
}

QString textColumn(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// The current row's fields into the city.
void fillFromRow(CityWoeID& city, sqlite3_stmt* statement)
{
    city.setIntegerID(sqlite3_column_int64(statement, 0));
    city.setProvince(textColumn(statement, 1));
    city.setName(textColumn(statement, 2));
    city.setPinyin(textColumn(statement, 3));
    city.setWoeid(textColumn(statement, 4));
    city.setZipcode(textColumn(statement, 5));
}

// The process-wide cache: set once by the first load that finds a city, fixed afterwards.
std::shared_ptr<const CityWoeIDGroups>& cache()
{
    static std::shared_ptr<const CityWoeIDGroups> groups;
    return groups;
}

bool containsIgnoringCase(const QString& text, const QString& part)
{
    return !part.isEmpty() && text.contains(part, Qt::CaseInsensitive);
}

} // namespace

QString VXCityList::databasePath()
{
    return platform::Paths::bundleResource(QStringLiteral("CityListDB"), QStringLiteral("sqlite"));
}

std::shared_ptr<const CityWoeIDGroups> VXCityList::getAllCityWoeIDList()
{
    if (!cache())
        InitCityListFromDB();
    return cache();
}

void VXCityList::InitCityListFromDB()
{
    if (cache())
        return;
    Database db = openDatabase();
    if (!db)
        return;
    Statement query = prepare(db.get(), kSelectByPinyin);
    if (!query)
        return;

    auto groups = std::make_shared<CityWoeIDGroups>();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QByteArray pattern = QByteArray(1, letter) + '%';
        sqlite3_reset(query.get());
        sqlite3_bind_text(query.get(), 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        QList<CityWoeIDPtr> cities;
        int rc;
        while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
            auto city = std::make_shared<CityWoeID>();
            fillFromRow(*city, query.get());
            updateCityHeWeatherID(city);
            cities.append(city);
        }
        if (rc != SQLITE_DONE)
            qCWarning(lcCityList, "reading the city database stopped: %s", sqlite3_errmsg(db.get()));
        if (!cities.isEmpty()) {
            const QString key = QString(QLatin1Char(letter));
            groups->letters.append(key);
            groups->cities.insert(key, cities);
        }
    }
    if (!groups->letters.isEmpty())
        cache() = std::move(groups);
}

QList<CityWoeIDPtr> VXCityList::getCitywoeidsByName(const QString& name, const QString& province)
{
    if (name.isEmpty())
        return {};
    const auto groups = getAllCityWoeIDList();
    if (!groups)
        return {};
    const bool byProvince = !province.isEmpty();
    QList<CityWoeIDPtr> found;
    groups->forEach([&](const CityWoeIDPtr& city) {
        if (!containsIgnoringCase(city->name(), name))
            return;
        if (byProvince && !containsIgnoringCase(city->province(), province))
            return;
        found.append(city);
    });
    return found;
}

void VXCityList::updateCityWoeID(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    Database db = openDatabase();
    if (!db)
        return;
    Statement query = prepare(db.get(), kSelectById);
    if (!query)
        return;
    sqlite3_bind_int64(query.get(), 1, city->integerID());
    if (sqlite3_step(query.get()) == SQLITE_ROW)
        fillFromRow(*city, query.get());
}

void VXCityList::updateCityHeWeatherID(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    if (VXCityIDPtr entry = VXCityListNew::sharedVXCityListNew()->checkoutVXCityIDByCityWoeID(city))
        city->setVXCID(entry->ID());
}
