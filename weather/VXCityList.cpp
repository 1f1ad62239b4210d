#include "weather/VXCityList.h"

#include "weather/VXCityListNew.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"

#include <QFile>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <array>
#include <mutex>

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

// The columns read, in this order; other columns of the table are left alone. The whole
// table is read in one pass, in the table's own order; each row is then filed under the letter
// that "pinyin LIKE 'X%'" would match, so every group keeps the order that query returns.
constexpr const char* kSelectAll =
    "SELECT id, province, name, pinyin, woeid, zipcode, vxcid FROM t_city_woeid";
// A database from before the notice-service ids: they come from the city list files instead.
constexpr const char* kSelectAllWithoutNoticeIds =
    "SELECT id, province, name, pinyin, woeid, zipcode FROM t_city_woeid";
constexpr const char* kSelectById =
    "SELECT id, province, name, pinyin, woeid, zipcode FROM t_city_woeid WHERE id = ?1";

// Each connection is used by one thread at a time, for one operation, so it needs no locks of
// its own.
Database openDatabase()
{
    const QString path = VXCityList::databasePath();
    if (path.isNull())
        return nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcCityList, "city database cannot be opened: %s", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    return Database(db);
}

Statement prepare(sqlite3* db, const char* sql, bool quiet = false)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        if (!quiet)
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

// A text column's value as a string, sharing the string of the previous row when the text is
// the same.
class SharedText {
public:
    QString of(sqlite3_stmt* statement, int column)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        if (!text)
            return {};
        const int bytes = sqlite3_column_bytes(statement, column);
        if (m_bytes != QByteArrayView(text, bytes) || m_text.isNull()) {
            m_bytes = QByteArray(text, bytes);
            m_text = QString::fromUtf8(m_bytes);
        }
        return m_text;
    }

private:
    QByteArray m_bytes;
    QString m_text;
};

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
// `pointerMutex` guards only the pointer; `loadMutex` lets one load run at a time.
struct Cache {
    std::mutex pointerMutex;
    std::mutex loadMutex;
    std::shared_ptr<const CityWoeIDGroups> groups;

    std::shared_ptr<const CityWoeIDGroups> get()
    {
        std::lock_guard lock(pointerMutex);
        return groups;
    }
    void set(std::shared_ptr<const CityWoeIDGroups> loaded)
    {
        std::lock_guard lock(pointerMutex);
        groups = std::move(loaded);
    }
};

Cache& cache()
{
    // Never destroyed: a background load may still run while the process exits.
    static auto* instance = new Cache;
    return *instance;
}

// The group letter "pinyin LIKE 'X%'" files a pinyin under (SQLite's LIKE folds ASCII case
// only), or -1 for none.
int letterIndex(sqlite3_stmt* statement, int column)
{
    const auto* text = sqlite3_column_text(statement, column);
    if (!text)
        return -1;
    const unsigned char first = text[0];
    if (first >= 'A' && first <= 'Z')
        return first - 'A';
    if (first >= 'a' && first <= 'z')
        return first - 'a';
    return -1;
}

std::shared_ptr<CityWoeIDGroups> readDatabase()
{
    Database db = openDatabase();
    if (!db)
        return nullptr;
    Statement query = prepare(db.get(), kSelectAll, true);
    const bool withNoticeIds = query != nullptr;
    if (!query)
        query = prepare(db.get(), kSelectAllWithoutNoticeIds);
    if (!query)
        return nullptr;

    std::array<QList<CityWoeIDPtr>, 26> byLetter;
    // Neighbouring rows mostly share their province and zip code: one string each.
    SharedText province, zipcode;
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
        const int letter = letterIndex(query.get(), 3);
        if (letter < 0)
            continue;
        auto city = std::make_shared<CityWoeID>();
        city->setIntegerID(sqlite3_column_int64(query.get(), 0));
        city->setProvince(province.of(query.get(), 1));
        city->setName(textColumn(query.get(), 2));
        city->setPinyin(textColumn(query.get(), 3));
        city->setWoeid(textColumn(query.get(), 4));
        city->setZipcode(zipcode.of(query.get(), 5));
        if (!withNoticeIds)
            VXCityList::updateCityHeWeatherID(city);
        else if (sqlite3_column_type(query.get(), 6) != SQLITE_NULL)
            city->setVXCID(textColumn(query.get(), 6));
        byLetter[size_t(letter)].append(std::move(city));
    }
    if (rc != SQLITE_DONE)
        qCWarning(lcCityList, "reading the city database stopped: %s", sqlite3_errmsg(db.get()));

    auto groups = std::make_shared<CityWoeIDGroups>();
    for (size_t i = 0; i < byLetter.size(); ++i) {
        if (byLetter[i].isEmpty())
            continue;
        const QString key = QString(QLatin1Char(char('A' + i)));
        groups->letters.append(key);
        groups->cities.insert(key, std::move(byLetter[i]));
    }
    if (groups->letters.isEmpty())
        return nullptr;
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
    if (auto groups = cache().get())
        return groups;
    InitCityListFromDB();
    return cache().get();
}

std::shared_ptr<const CityWoeIDGroups> VXCityList::loadedCityWoeIDList()
{
    return cache().get();
}

void VXCityList::InitCityListFromDB()
{
    if (cache().get())
        return;
    std::lock_guard load(cache().loadMutex);
    if (cache().get())
        return; // loaded by another thread while this one waited
    if (auto groups = readDatabase())
        cache().set(std::move(groups));
}

void VXCityList::loadInBackground(std::function<void(std::shared_ptr<const CityWoeIDGroups>)> ready)
{
    const auto deliver = [ready](std::shared_ptr<const CityWoeIDGroups> groups) {
        if (ready)
            platform::DispatchQueue::main()->async([ready, groups] { ready(groups); });
    };
    if (auto groups = cache().get()) {
        deliver(std::move(groups));
        return;
    }
    platform::DispatchQueue::global()->async([deliver] {
        InitCityListFromDB();
        deliver(cache().get());
    });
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
