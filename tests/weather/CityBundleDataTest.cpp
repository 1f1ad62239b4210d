// Shape of the city and weather data shipped in the bundle: the city database, the two city
// list files and the weather condition table with its images. The readers of these files
// rely on the tables, keys and types checked here.

#include "platform/foundation/Paths.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <memory>

namespace {

// sqlite3_close accepts a null handle, so this deleter also works for the handle left behind by a
// failed open.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Opens the bundled city database read-only and returns an empty Db when the resource cannot be
// found or opened, so each test's ASSERT_TRUE reports the missing file instead of crashing on a
// null handle.
Db openCityDatabase()
{
    const QString path = platform::Paths::bundleResource(QStringLiteral("CityListDB"), QStringLiteral("sqlite"));
    if (path.isNull())
        return nullptr;
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed here
    // before returning null.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return Db(db);
}

// Returns null when the SQL does not compile, for example when it names a table or column the
// database lacks.
Stmt prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return nullptr;
    return Stmt(s);
}

// Maps SQL NULL to a null QString, so lookups keyed on it miss rather than matching an empty name.
QString textColumn(sqlite3_stmt* s, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text) : QString();
}

// Reads a bundled plist of any format libplist accepts; an unreadable file gives an empty Plist.
Plist readPlist(const QString& name)
{
    QFile file(platform::Paths::bundleResource(name, QStringLiteral("plist")));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    // root starts null, so a parse that yields no tree leaves the Plist empty and the caller's
    // ASSERT_TRUE catches it.
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    return Plist(root);
}

// Returns a null string for an absent node or one that is not a string, so isEmpty checks on the
// result catch both a missing key and a key of the wrong type.
QString plistString(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // The explicit length bounds the conversion to the node's own bytes.
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

QString dictString(plist_t dict, const char* key) { return plistString(plist_dict_get_item(dict, key)); }

// One city of the list file, keyed by its id; a default entry, as returned by QHash::value for an
// unknown id, has empty names and coordinates 0, 0, which fail every later comparison.
struct ListEntry {
    QString province;
    QString name;
    double lon = 0;
    double lat = 0;
};

} // namespace

TEST(CityBundleData, DatabaseHasTheCityTableWithUniqueIds)
{
    Db db = openCityDatabase();
    ASSERT_TRUE(db) << "CityListDB.sqlite missing from the bundle or not readable";

    QHash<QString, QString> types;
    // Each table_info row gives the column name in column 1 and its declared type in column 2. The
    // type is upper-cased because SQLite keeps declared types in whatever case they were written.
    // A missing table yields no rows, so every type check below fails.
    Stmt info = prepare(db.get(), "PRAGMA table_info(t_city_woeid)");
    ASSERT_TRUE(info);
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        types.insert(textColumn(info.get(), 1), textColumn(info.get(), 2).toUpper());
    EXPECT_EQ(types.value(QStringLiteral("id")), QStringLiteral("INTEGER"));
    for (const char* column : {"province", "name", "pinyin", "woeid", "zipcode", "vxcid"})
        EXPECT_EQ(types.value(QString::fromLatin1(column)), QStringLiteral("TEXT")) << column;

    // One pass gathers every count. GLOB is case-sensitive, so pinyin must begin with a lowercase
    // ASCII letter. The zip-code pattern requires exactly six digits, so a five-digit 50000 fails
    // where 050000 passes. typeof catches integer storage, which would already have dropped the
    // leading zero.
    Stmt counts = prepare(db.get(),
        "SELECT count(*), count(DISTINCT id), count(DISTINCT woeid), max(id),"
        " sum(pinyin NOT GLOB '[a-z]*'), sum(zipcode NOT GLOB '[0-9][0-9][0-9][0-9][0-9][0-9]'),"
        " sum(typeof(zipcode) <> 'text') FROM t_city_woeid");
    ASSERT_TRUE(counts);
    ASSERT_EQ(sqlite3_step(counts.get()), SQLITE_ROW);
    const int rows = sqlite3_column_int(counts.get(), 0);
    EXPECT_GT(rows, 3000) << "every city and county of the mainland";
    EXPECT_EQ(sqlite3_column_int(counts.get(), 1), rows) << "ids unique";
    EXPECT_EQ(sqlite3_column_int(counts.get(), 2), rows) << "WOEIDs unique";
    // max(id) is read as 64 bits so that a value above the 32-bit range is seen rather than
    // wrapped.
    EXPECT_LT(sqlite3_column_int64(counts.get(), 3), INT32_MAX) << "ids are read as 32-bit integers too";
    EXPECT_EQ(sqlite3_column_int(counts.get(), 4), 0) << "pinyin that files under no letter";
    EXPECT_EQ(sqlite3_column_int(counts.get(), 5), 0) << "zip codes that are not six digits";
    EXPECT_EQ(sqlite3_column_int(counts.get(), 6), 0) << "zip codes stored as numbers lose their leading zeros";
}

TEST(CityBundleData, KnownCitiesAndCountiesHavePinyinAndZipCodes)
{
    struct Case {
        const char* name;
        const char* province;
        const char* pinyin;
        const char* zipcode;
    };
    // Each pair of name and province must match exactly one row; the zip codes cover a
    // municipality, a district, a county-level city and a leading zero.
    const Case cases[] = {
        {"北京", "北京", "beijing", "100000"},
        {"上海", "上海", "shanghai", "200000"},
        {"乌鲁木齐", "新疆维吾尔自治区", "wulumuqi", "830000"},
        {"石家庄", "河北省", "shijiazhuang", "050000"}, // leading zero kept
        {"昌平", "北京", "changping", "100000"},         // a district of a municipality
        {"桐乡", "浙江省", "tongxiang", "310300"},       // a county-level city: its prefecture's code
    };

    Db db = openCityDatabase();
    ASSERT_TRUE(db);
    // The numbered parameters ?1 and ?2 are rebound for each case on the same prepared statement.
    Stmt query = prepare(db.get(), "SELECT id, pinyin, woeid, zipcode FROM t_city_woeid WHERE name = ?1 AND province = ?2");
    ASSERT_TRUE(query);
    for (const Case& c : cases) {
        // Resetting returns the statement to its start; without it, the next step would continue
        // the previous case's finished query.
        sqlite3_reset(query.get());
        // SQLITE_STATIC is enough because the bound texts are string literals that outlive the
        // statement.
        sqlite3_bind_text(query.get(), 1, c.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(query.get(), 2, c.province, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(query.get()), SQLITE_ROW) << c.name;
        EXPECT_GT(sqlite3_column_int64(query.get(), 0), 0) << c.name;
        EXPECT_EQ(textColumn(query.get(), 1), QString::fromUtf8(c.pinyin)) << c.name;
        EXPECT_FALSE(textColumn(query.get(), 2).isEmpty()) << c.name;
        EXPECT_EQ(sqlite3_column_type(query.get(), 3), SQLITE_TEXT) << c.name;
        EXPECT_EQ(textColumn(query.get(), 3), QString::fromUtf8(c.zipcode)) << c.name;
        // A second row for the same name and province would make lookups by that pair ambiguous.
        EXPECT_EQ(sqlite3_step(query.get()), SQLITE_DONE) << c.name << " appears twice";
    }
}

// The notice-service id of a database city is found through its WOEID in the zip-code map,
// and the located city is matched back by name and province: the three files must agree.
TEST(CityBundleData, CityListFilesAgreeWithTheDatabase)
{
    Plist list = readPlist(QStringLiteral("VXWeatherCityList"));
    ASSERT_TRUE(list) << "VXWeatherCityList.plist missing or unreadable";
    ASSERT_EQ(plist_get_node_type(list.get()), PLIST_ARRAY);

    QHash<QString, ListEntry> entries;
    // Every entry must be a dictionary with a non-empty id, country text, province, name, real
    // coordinates and pinyin.
    for (uint32_t i = 0; i < plist_array_get_size(list.get()); ++i) {
        plist_t d = plist_array_get_item(list.get(), i);
        ASSERT_EQ(plist_get_node_type(d), PLIST_DICT);
        const QString id = dictString(d, "id");
        ASSERT_FALSE(id.isEmpty()) << "entry " << i;
        // A duplicate is reported but still inserted, and the later entry replaces the earlier
        // one.
        EXPECT_FALSE(entries.contains(id)) << "duplicate id " << id.toStdString();
        EXPECT_EQ(dictString(d, "cnty"), QStringLiteral("中国"));
        // The coordinates are filled in below only after their node types are checked.
        ListEntry e{dictString(d, "prov"), dictString(d, "name")};
        plist_t lon = plist_dict_get_item(d, "lon");
        plist_t lat = plist_dict_get_item(d, "lat");
        // Coordinates stored as integers are rejected: only PLIST_REAL nodes pass.
        ASSERT_TRUE(lon && lat && plist_get_node_type(lon) == PLIST_REAL && plist_get_node_type(lat) == PLIST_REAL);
        plist_get_real_val(lon, &e.lon);
        plist_get_real_val(lat, &e.lat);
        // The box spans longitudes 73 to 136 and latitudes 3 to 54. A city with its fields
        // swapped, such as lon 39.9 and lat 116.4, fails on both bounds.
        EXPECT_TRUE(e.lon > 73 && e.lon < 136 && e.lat > 3 && e.lat < 54) << id.toStdString();
        EXPECT_FALSE(dictString(d, "pinyin").isEmpty()) << id.toStdString();
        entries.insert(id, e);
    }

    Plist map = readPlist(QStringLiteral("VXWeatherCityZipcodeMap"));
    ASSERT_TRUE(map) << "VXWeatherCityZipcodeMap.plist missing or unreadable";
    ASSERT_EQ(plist_get_node_type(map.get()), PLIST_ARRAY);
    QHash<QString, QString> idByWoeid;
    QHash<QString, QString> zipById;
    for (uint32_t i = 0; i < plist_array_get_size(map.get()); ++i) {
        plist_t d = plist_array_get_item(map.get(), i);
        const QString id = dictString(d, "id");
        EXPECT_TRUE(entries.contains(id)) << "map entry for unknown id " << id.toStdString();
        plist_t woeid = plist_dict_get_item(d, "woeid");
        // The map stores WOEIDs as unsigned integers while the database stores them as text.
        // Keying by QString::number means the database text must be the plain decimal form:
        // 20130100 matches, but a text with a leading zero would not.
        ASSERT_TRUE(woeid && plist_get_node_type(woeid) == PLIST_UINT);
        uint64_t value = 0;
        plist_get_uint_val(woeid, &value);
        EXPECT_FALSE(idByWoeid.contains(QString::number(value))) << "WOEID " << value << " twice";
        idByWoeid.insert(QString::number(value), id);
        zipById.insert(id, dictString(d, "zipcode"));
    }

    Db db = openCityDatabase();
    ASSERT_TRUE(db);
    Stmt all = prepare(db.get(), "SELECT name, province, woeid, zipcode FROM t_city_woeid");
    ASSERT_TRUE(all);
    int rows = 0;
    // Walks every database row from its WOEID to the list id and checks that name, province and
    // zip code agree across all three sources.
    while (sqlite3_step(all.get()) == SQLITE_ROW) {
        ++rows;
        const QString name = textColumn(all.get(), 0);
        const QString id = idByWoeid.value(textColumn(all.get(), 2));
        // ASSERT stops at the first unmapped row, so one gap does not flood the output.
        ASSERT_FALSE(id.isEmpty()) << name.toStdString() << ": WOEID not in the zip-code map";
        const ListEntry e = entries.value(id);
        EXPECT_EQ(e.name, name) << id.toStdString();
        EXPECT_EQ(e.province, textColumn(all.get(), 1)) << id.toStdString();
        EXPECT_EQ(zipById.value(id), textColumn(all.get(), 3)) << id.toStdString();
    }
    // The list file has as many cities as the database has rows.
    EXPECT_EQ(rows, entries.size());

    // If no row is named 北京, the lambda returns an empty WOEID, which leads to a default entry at
    // 0, 0 and fails the checks below.
    const ListEntry beijing = entries.value(idByWoeid.value([&] {
        Stmt q = prepare(db.get(), "SELECT woeid FROM t_city_woeid WHERE name = '北京'");
        return q && sqlite3_step(q.get()) == SQLITE_ROW ? textColumn(q.get(), 0) : QString();
    }()));
    // A tolerance of 0.3 degrees allows for differences in where a city's point is placed.
    EXPECT_NEAR(beijing.lon, 116.4, 0.3);
    EXPECT_NEAR(beijing.lat, 39.9, 0.3);
}

TEST(CityBundleData, ConditionListCoversTheFeedCodesWithImages)
{
    Plist table = readPlist(QStringLiteral("YWeatherConditionList"));
    ASSERT_TRUE(table) << "YWeatherConditionList.plist missing or unreadable";
    // The table is a dictionary keyed by the feed's condition codes written as decimal text.
    ASSERT_EQ(plist_get_node_type(table.get()), PLIST_DICT);

    QList<int> codes;
    // Codes 0 to 47 plus 3200 make 49 codes, and each must be present.
    for (int code = 0; code <= 47; ++code)
        codes << code;
    codes << 3200;
    for (int code : codes) {
        plist_t entry = plist_dict_get_item(table.get(), QByteArray::number(code).constData());
        ASSERT_TRUE(entry && plist_get_node_type(entry) == PLIST_ARRAY) << "code " << code;
        // Each entry holds at least an English text, a Chinese text and an image file name, in
        // that order.
        ASSERT_GE(plist_array_get_size(entry), 3u) << "code " << code;
        const QString english = plistString(plist_array_get_item(entry, 0));
        const QString chinese = plistString(plist_array_get_item(entry, 1));
        const QString image = plistString(plist_array_get_item(entry, 2));
        EXPECT_FALSE(english.isEmpty()) << "code " << code;
        EXPECT_FALSE(chinese.isEmpty()) << "code " << code;
        // An empty extension is passed because the image name stored in the table already carries
        // its own.
        const QString path = platform::Paths::bundleResource(image, QString());
        ASSERT_FALSE(path.isNull()) << "code " << code << ": image " << image.toStdString() << " missing";
        // QImage is null when the file cannot be decoded, so this catches a present but broken
        // image.
        EXPECT_FALSE(QImage(path).isNull()) << image.toStdString();
    }
    // With every code present, an equal size means the table holds no keys beyond those 49.
    EXPECT_EQ(plist_dict_get_size(table.get()), static_cast<uint32_t>(codes.size()));

    plist_t sunny = plist_dict_get_item(table.get(), "32");
    EXPECT_EQ(plistString(plist_array_get_item(sunny, 2)), QStringLiteral("32晴朗.png"));
    // The image shown for codes without an entry is there too.
    EXPECT_FALSE(platform::Paths::bundleResource(QStringLiteral("32晴朗.png"), QString()).isNull());
}
