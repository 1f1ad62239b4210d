// The city database cache and search, the record completion from the database, and the
// city list files that give the notice-service ids.

#include "weather/VXCityList.h"
#include "weather/VXCityListNew.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/DispatchQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Rows of the bundle's database, straight from SQLite, for cross-checks.
QList<int64_t> idsWhere(const char* where)
{
    // Opens the database read-only at VXCityList::databasePath(), so each expected list comes from
    // plain SQL on that file rather than from the cache being tested.
    sqlite3* db = nullptr;
    QList<int64_t> ids;
    if (sqlite3_open_v2(QFile::encodeName(VXCityList::databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The caller's text goes after WHERE unchanged, so it can also carry an ORDER BY, as the
        // search test does; "1" selects every row and "0" selects none.
        const QByteArray sql = QByteArray("SELECT id FROM t_city_woeid WHERE ") + where;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
            // Rows come in whatever order SQLite yields them unless the clause has an ORDER BY; a
            // failed open or prepare leaves the list empty.
            while (sqlite3_step(s) == SQLITE_ROW)
                ids.append(sqlite3_column_int64(s, 0));
        }
        // Finalizing a statement that was never prepared (still nullptr) does nothing in SQLite,
        // so this line runs on every path.
        sqlite3_finalize(s);
    }
    // SQLite hands back a connection handle even when the open fails, and closing nullptr does
    // nothing, so the connection is released on every path.
    sqlite3_close(db);
    return ids;
}

// Reduces records to their integer ids, in order, so results from the cache compare directly with
// lists from idsWhere.
QList<int64_t> idsOf(const QList<CityWoeIDPtr>& cities)
{
    QList<int64_t> ids;
    for (const auto& city : cities)
        ids.append(city->integerID());
    return ids;
}

// Runs the named test in a child process with the given environment. A child that does not finish
// gives an empty string, so every line the caller looks for is then missing and its checks fail.
QString runChild(const QString& test, const QProcessEnvironment& env)
{
    const qbtest::ChildTestResult child = qbtest::runChildTest(test, {env, 60000});
    return child.finished ? child.output : QString();
}

} // namespace

TEST(VXCityList, LoadsEveryCityGroupedByPinyin)
{
    const auto groups = VXCityList::getAllCityWoeIDList();
    ASSERT_TRUE(groups);
    // EXPECT_EQ on shared pointers compares addresses, so the second call must return the very
    // same cache object, not a fresh load.
    EXPECT_EQ(VXCityList::getAllCityWoeIDList(), groups) << "loaded once, then fixed";

    // Letters in order, only those with cities: no pinyin begins with i, u or v.
    QStringList sorted = groups->letters;
    sorted.sort();
    // Comparing with a sorted copy checks that the letters are kept in ascending order.
    EXPECT_EQ(groups->letters, sorted);
    for (const char* none : {"I", "U", "V"})
        EXPECT_FALSE(groups->letters.contains(QLatin1String(none))) << none;
    // There is one map entry per listed letter, so a letter without cities has no entry here. The
    // city list files' dictionary differs: it holds all 26 letters.
    EXPECT_EQ(groups->cities.size(), groups->letters.size());

    int count = 0;
    for (const QString& letter : groups->letters) {
        const auto& cities = groups->cities.value(letter);
        ASSERT_FALSE(cities.isEmpty()) << letter.toStdString();
        // Starts below any id, so the first city of each letter passes the ascending check.
        int64_t previous = -1;
        for (const auto& city : cities) {
            // The match ignores case, so a pinyin starting with "B" or with "b" is filed under
            // "B".
            EXPECT_TRUE(city->pinyin().startsWith(letter, Qt::CaseInsensitive)) << city->pinyin().toStdString();
            EXPECT_GT(city->integerID(), previous) << "the database's order within a letter";
            previous = city->integerID();
            // Every city has its notice-service id from the city list files.
            EXPECT_EQ(city->VXCID(), QStringLiteral("CN") + QString::number(city->integerID()));
            ++count;
        }
    }
    // The grouped cities add up to the number of rows in the table, so no row of the bundle's
    // database is left out of the cache.
    EXPECT_EQ(count, idsWhere("1").size());
}

TEST(VXCityList, SearchesByNameAndProvince)
{
    // Each case pairs a search with its SQL equivalent. instr(x, y) > 0 is a substring test, which
    // is why the single character "苏" as province still finds 鼓楼 rows.
    const struct {
        const char* name;
        const char* province; // nullptr: any province
        const char* sqlWhere; // the same search in SQL, ordered by letter as the cache is
    } cases[] = {
        {"朝阳", nullptr, "instr(name, '朝阳') > 0"},
        {"朝阳", "辽宁", "instr(name, '朝阳') > 0 AND instr(province, '辽宁') > 0"},
        {"鼓楼", "苏", "instr(name, '鼓楼') > 0 AND instr(province, '苏') > 0"},
        {"京", nullptr, "instr(name, '京') > 0"},
        {"州", "广东省", "instr(name, '州') > 0 AND province = '广东省'"},
        {"北京", "上海", "0"},
        {"nowhere", nullptr, "0"},
    };
    // The ORDER BY appended here rebuilds the cache's order: first by the upper-cased first letter
    // of the pinyin, then by id within a letter. The "0" cases expect nothing, such as 北京 asked
    // for in province 上海.
    for (const auto& c : cases) {
        const QList<CityWoeIDPtr> found =
            VXCityList::getCitywoeidsByName(QString::fromUtf8(c.name), c.province ? QString::fromUtf8(c.province) : QString());
        const QList<int64_t> expected =
            idsWhere((QByteArray(c.sqlWhere) + " ORDER BY upper(substr(pinyin, 1, 1)), id").constData());
        EXPECT_EQ(idsOf(found), expected) << c.name << " / " << (c.province ? c.province : "-");
    }
    // Pins one result independently of the SQL: 朝阳 in 辽宁 gives exactly ids 211300 and then 211321.
    EXPECT_EQ(idsOf(VXCityList::getCitywoeidsByName(QStringLiteral("朝阳"), QStringLiteral("辽宁"))),
              (QList<int64_t>{211300, 211321}));

    // No name, no search.
    EXPECT_TRUE(VXCityList::getCitywoeidsByName(QString()).isEmpty());
    // An empty name counts as no name, the same as a null one, even when a province is given.
    EXPECT_TRUE(VXCityList::getCitywoeidsByName(QStringLiteral("")).isEmpty());
    EXPECT_TRUE(VXCityList::getCitywoeidsByName(QStringLiteral(""), QStringLiteral("北京")).isEmpty());

    // The results are the cache's own records.
    const QList<CityWoeIDPtr> beijing = VXCityList::getCitywoeidsByName(QStringLiteral("北京"), QStringLiteral("北京"));
    // 北京 within province 北京 matches exactly one row.
    ASSERT_EQ(beijing.size(), 1);
    const auto& b = VXCityList::getAllCityWoeIDList()->cities.value(QStringLiteral("B"));
    // contains compares shared pointers, so the search hands out the cache's own record objects;
    // changing a search result changes the cached city.
    EXPECT_TRUE(b.contains(beijing.first()));
}

TEST(VXCityList, ZipCodesKeepTheirLeadingZero)
{
    const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(QStringLiteral("石家庄"));
    ASSERT_EQ(found.size(), 1);
    // The database keeps the zip code as the text "050000". The city list files' map gives "50000"
    // for the same city, as ReadsTheBundleFilesOnce shows.
    EXPECT_EQ(found.first()->zipcode(), QStringLiteral("050000"));
    EXPECT_EQ(found.first()->woeid(), QStringLiteral("20130100"));
    EXPECT_EQ(found.first()->province(), QStringLiteral("河北省"));
    EXPECT_EQ(found.first()->pinyin(), QStringLiteral("shijiazhuang"));
}

TEST(VXCityList, CompletesStoredCitiesFromTheDatabase)
{
    // A stored city carrying its id. The name and tag are set so the test can see which fields
    // completion overwrites and which it keeps.
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(130100);
    city->setName(QStringLiteral("old name"));
    city->setTag(7);
    // Completion finds the row by integerID and overwrites name, province, pinyin, woeid and
    // zipcode from it. The id and the tag keep the values they had.
    VXCityList::updateCityWoeID(city);
    EXPECT_EQ(city->integerID(), 130100);
    EXPECT_EQ(city->name(), QStringLiteral("石家庄"));
    EXPECT_EQ(city->province(), QStringLiteral("河北省"));
    EXPECT_EQ(city->pinyin(), QStringLiteral("shijiazhuang"));
    EXPECT_EQ(city->woeid(), QStringLiteral("20130100"));
    EXPECT_EQ(city->zipcode(), QStringLiteral("050000"));
    EXPECT_EQ(city->tag(), 7);

    // No row: unchanged. An id beyond 32 bits is looked up as itself, not cut down to the
    // id of another city (2^32 + 110000 is not 北京).
    for (int64_t id : {int64_t(-1), int64_t(4294967296LL + 110000), int64_t(999999)}) {
        auto other = std::make_shared<CityWoeID>();
        // For the middle id, the low 32 bits are 110000.
        other->setIntegerID(id);
        other->setName(QStringLiteral("kept"));
        VXCityList::updateCityWoeID(other);
        // A miss touches nothing: the zip code stays a null QString, not even an empty one.
        EXPECT_EQ(other->integerID(), id);
        EXPECT_EQ(other->name(), QStringLiteral("kept")) << id;
        EXPECT_TRUE(other->zipcode().isNull()) << id;
    }
    VXCityList::updateCityWoeID(nullptr); // harmless
}

TEST(VXCityList, NullColumnsClearTheirFields)
{
    // A database of our own: the bundle is looked up on every completion.
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    sqlite3* db = nullptr;
    // The table gives a NULL province and a NULL zipcode, plus an extra column that completion
    // ignores. It has no vxcid column.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(bundle.filePath(QStringLiteral("CityListDB.sqlite"))).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t_city_woeid (id INTEGER PRIMARY KEY, province TEXT, name TEXT, pinyin TEXT,"
                           " woeid TEXT, zipcode TEXT, extra TEXT);"
                           "INSERT INTO t_city_woeid VALUES (42, NULL, '测试', 'ceshi', '20000042', NULL, 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // Every ASSERT in this test runs before the variable changes, so a failed ASSERT returns early
    // without leaving QUELLBREEZE_BUNDLE pointing at the temporary directory.
    const QByteArray saved = qgetenv("QUELLBREEZE_BUNDLE");
    qputenv("QUELLBREEZE_BUNDLE", QFile::encodeName(bundle.path()));
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(42);
    city->setProvince(QStringLiteral("old"));
    city->setZipcode(QStringLiteral("123456"));
    VXCityList::updateCityWoeID(city);
    // Restored before the EXPECTs, so the tests that follow read the usual bundle again whatever
    // these checks find.
    qputenv("QUELLBREEZE_BUNDLE", saved);

    EXPECT_EQ(city->name(), QStringLiteral("测试"));
    // NULL columns come back as null strings and replace "old" and "123456"; they do not leave the
    // old values in place.
    EXPECT_TRUE(city->province().isNull());
    EXPECT_TRUE(city->zipcode().isNull());
    EXPECT_EQ(city->woeid(), QStringLiteral("20000042"));
}

TEST(VXCityList, NoticeServiceIdByWoeid)
{
    // updateCityHeWeatherID matches the woeid against the city list files: woeid "20130100" gives
    // "CN130100".
    auto city = std::make_shared<CityWoeID>();
    city->setWoeid(QStringLiteral("20130100"));
    VXCityList::updateCityHeWeatherID(city);
    EXPECT_EQ(city->VXCID(), QStringLiteral("CN130100"));

    auto unknown = std::make_shared<CityWoeID>();
    // A woeid the lists do not know, and a record with no woeid at all, both keep whatever VXCID
    // they had before.
    unknown->setWoeid(QStringLiteral("12345"));
    unknown->setVXCID(QStringLiteral("previous"));
    VXCityList::updateCityHeWeatherID(unknown);
    EXPECT_EQ(unknown->VXCID(), QStringLiteral("previous"));

    auto none = std::make_shared<CityWoeID>();
    none->setVXCID(QStringLiteral("previous"));
    VXCityList::updateCityHeWeatherID(none);
    EXPECT_EQ(none->VXCID(), QStringLiteral("previous"));
}

// Run by the test below in a child process whose bundle has no database at first.
TEST(VXCityListChildProcess, DISABLED_DatabaseAppearsLater)
{
    // The parent points QUELLBREEZE_BUNDLE at an empty temporary directory, so the first load
    // finds no database file.
    const QString bundle = qEnvironmentVariable("QUELLBREEZE_BUNDLE");
    // Each result is printed as a tagged line, because the parent sees only this process's output.
    printf("FIRST %d\n", VXCityList::getAllCityWoeIDList() ? 1 : 0);
    // The size is cast so it matches %lld whatever the width of the list's size type. With no
    // cache, a search gives no cities.
    printf("SEARCH %lld\n", static_cast<long long>(VXCityList::getCitywoeidsByName(QStringLiteral("北京")).size()));
    // A file that is no database.
    QFile junk(bundle + QStringLiteral("/CityListDB.sqlite"));
    if (junk.open(QIODevice::WriteOnly))
        junk.write("this is not an SQLite database, just text");
    junk.close();
    // A file that exists but is not a database also gives no cache, and this failure is not
    // remembered either.
    printf("JUNK %d\n", VXCityList::getAllCityWoeIDList() ? 1 : 0);
    QFile::remove(bundle + QStringLiteral("/CityListDB.sqlite"));
    // The real database is copied in from the path the parent passes in QB_CITY_DB. This same
    // process, after two failed loads, must now load it.
    QFile::copy(qEnvironmentVariable("QB_CITY_DB"), bundle + QStringLiteral("/CityListDB.sqlite"));
    const auto groups = VXCityList::getAllCityWoeIDList();
    printf("LATER %d\n", groups ? 1 : 0);
    // Flushes so the printed lines reach the parent even when stdout is a buffered pipe.
    fflush(stdout);
}

TEST(VXCityList, ADatabaseThatCannotBeOpenedIsTriedAgainOnEveryCall)
{
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    // Keeps the rest of the parent's environment and overrides only the two variables the child
    // reads.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELLBREEZE_BUNDLE"), bundle.path());
    // databasePath() is evaluated here, with the parent's usual bundle, so QB_CITY_DB names the
    // real database for the child to copy.
    env.insert(QStringLiteral("QB_CITY_DB"), VXCityList::databasePath());
    const QString out = runChild(QStringLiteral("VXCityListChildProcess.DISABLED_DatabaseAppearsLater"), env);
    // Together the four lines show that failed loads are tried again rather than kept: no cache
    // without a file, no search result, no cache for a junk file, then a cache once a real file
    // appears.
    EXPECT_TRUE(out.contains(QStringLiteral("FIRST 0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("SEARCH 0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("JUNK 0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("LATER 1\n"))) << out.toStdString();
}

// The notice-service ids stored in the database are the ones the city list files give each
// WOEID: the cache reads them from the database, and must end up as if it had asked the lists.
TEST(VXCityList, NoticeServiceIdsOfTheDatabaseAreThoseOfTheListFiles)
{
    const auto groups = VXCityList::getAllCityWoeIDList();
    ASSERT_TRUE(groups);
    const auto lists = VXCityListNew::sharedVXCityListNew();
    int checked = 0;
    // ASSERT_TRUE inside the lambda returns only from that one call. A city without a list entry
    // therefore skips its count, and the total check below fails as well.
    groups->forEach([&](const CityWoeIDPtr& city) {
        // Finds the city list files' entry through the city's woeid.
        const VXCityIDPtr entry = lists->checkoutVXCityIDByCityWoeID(city);
        ASSERT_TRUE(entry) << city->name().toStdString();
        EXPECT_EQ(city->VXCID(), entry->ID()) << city->name().toStdString();
        ++checked;
    });
    // Matching the row count shows forEach visited every city in the database.
    EXPECT_EQ(checked, idsWhere("1").size());
}

// Run by the test below in a child process with a bundle of its own (QB_CITY_CASE says which).
TEST(VXCityListChildProcess, DISABLED_SmallDatabase)
{
    const auto groups = VXCityList::getAllCityWoeIDList();
    // A database with no letter group gives no cache at all, reported as the single line "CITY
    // none".
    if (!groups) {
        printf("CITY none\n");
        return;
    }
    groups->forEach([](const CityWoeIDPtr& city) {
        // One line per city, in forEach order: pinyin, id, and the VXCID or "-" when it is null.
        // qPrintable's buffer lives until the end of this printf statement.
        printf("CITY %s %lld %s\n", qPrintable(city->pinyin()), static_cast<long long>(city->integerID()),
               city->VXCID().isNull() ? "-" : qPrintable(city->VXCID()));
    });
    fflush(stdout);
}

// Databases written by hand: rows are filed as "pinyin LIKE 'X%'" would file them, in the
// table's order; the notice-service id comes from the database's own column, or from the
// city list files when the database has no such column.
TEST(VXCityList, SmallDatabasesWithAndWithoutNoticeServiceIds)
{
    // Rows are inserted out of id order, but id is the INTEGER PRIMARY KEY, so the table reads in
    // id order: Beta (1) comes before bravo (2) under B. '1digit' and NULL have no leading letter.
    // SQLite's LIKE folds case only for ASCII, so 'Beta' is filed under B while 'Ärger' matches no
    // letter and is dropped.
    const char* rows =
        "INSERT INTO t_city_woeid (id, province, name, pinyin, woeid, zipcode) VALUES"
        " (5, 'P', 'e', 'zeta', '20130100', '1'), (1, 'P', 'a', 'Beta', '20110000', '2'),"
        " (3, 'P', 'c', 'alpha', '12345', '3'), (2, 'P', 'b', 'bravo', '20110101', '4'),"
        " (4, 'P', 'd', '1digit', '20110102', '5'), (6, 'P', 'f', NULL, '20110105', '6'),"
        " (7, 'P', 'g', 'Ärger', '20110106', '7');";
    // In the first case, alpha's woeid '12345' is in no list, so it gets no id. In the second, the
    // column wins even for alpha, and bravo's NULL gives no id although its woeid is in the lists.
    // The third case leaves only rows without a letter.
    const struct {
        const char* name;
        const char* schema;
        const char* extra; // run after the rows
        const char* expected;
    } cases[] = {
        {"without the column: the list files give the ids",
         "CREATE TABLE t_city_woeid (id INTEGER PRIMARY KEY, province TEXT, name TEXT, pinyin TEXT, woeid TEXT, zipcode TEXT);",
         "", "alpha 3 -\nBeta 1 CN110000\nbravo 2 CN110101\nzeta 5 CN130100"},
        {"with the column: the database gives them, NULL gives none",
         "CREATE TABLE t_city_woeid (id INTEGER PRIMARY KEY, province TEXT, name TEXT, pinyin TEXT, woeid TEXT, zipcode TEXT,"
         " vxcid TEXT);",
         "UPDATE t_city_woeid SET vxcid = 'X' || id WHERE id <> 2;", "alpha 3 X3\nBeta 1 X1\nbravo 2 -\nzeta 5 X5"},
        {"no row with a letter", "CREATE TABLE t_city_woeid (id INTEGER PRIMARY KEY, province TEXT, name TEXT, pinyin TEXT,"
                                 " woeid TEXT, zipcode TEXT, vxcid TEXT);",
         "DELETE FROM t_city_woeid WHERE pinyin GLOB '[a-zA-Z]*';", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bundle;
        ASSERT_TRUE(bundle.isValid());
        // The two list files are copied next to the new database, because the first case takes its
        // ids from them and the bundle is now this directory.
        for (const char* list : {"VXWeatherCityList.plist", "VXWeatherCityZipcodeMap.plist"}) {
            const QString name = QString::fromLatin1(list);
            ASSERT_TRUE(QFile::copy(QFileInfo(VXCityList::databasePath()).dir().filePath(name), bundle.filePath(name)));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(bundle.filePath(QStringLiteral("CityListDB.sqlite"))).constData(), &db), SQLITE_OK);
        // Schema, rows and the extra statement run as one script, so the extra statement sees the
        // inserted rows.
        const QByteArray sql = QByteArray(c.schema) + rows + c.extra;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUELLBREEZE_BUNDLE"), bundle.path());
        QStringList cities;
        // Lines without the "CITY " prefix, such as the child's test-runner output, are dropped,
        // and the five-character prefix is cut off the rest.
        for (const QString& line : runChild(QStringLiteral("VXCityListChildProcess.DISABLED_SmallDatabase"), env).split(u'\n')) {
            if (line.startsWith(QStringLiteral("CITY ")))
                cities.append(line.mid(5));
        }
        EXPECT_EQ(cities.join(u'\n'), QString::fromUtf8(c.expected));
    }
}

// A screen asks for the cities without waiting: the cache is loaded on a worker and handed to
// the main queue, never inside the call; a synchronous caller meanwhile gets the same cache.
TEST(VXCityList, LoadsInTheBackgroundAndHandsTheCacheToTheMainQueue)
{
    if (qbtest::ranInFreshProcess())
        return;
    EXPECT_FALSE(VXCityList::loadedCityWoeIDList()) << "nothing has loaded the cache in this process yet";
    std::shared_ptr<const CityWoeIDGroups> delivered;
    int calls = 0;
    bool onMain = false;
    // The callback records what it received, whether it ran on the main thread, and how many times
    // it ran.
    VXCityList::loadInBackground([&](std::shared_ptr<const CityWoeIDGroups> groups) {
        delivered = std::move(groups);
        onMain = platform::DispatchQueue::isMainThread();
        ++calls;
    });
    EXPECT_EQ(calls, 0) << "never inside the call";
    // Called while the background load may still be running; both paths must end up with one cache
    // object.
    const auto direct = VXCityList::getAllCityWoeIDList(); // waits for the running load or loads itself
    ASSERT_TRUE(direct);
    // Lets the main queue run until the callback has been delivered.
    ASSERT_TRUE(qbtest::waitUntil([&] { return calls > 0; }, 20000));
    EXPECT_EQ(delivered, direct) << "one cache, loaded once";
    EXPECT_TRUE(onMain);
    // Once loaded, the cache can be read without loading it again.
    EXPECT_EQ(VXCityList::loadedCityWoeIDList(), direct);

    // Once loaded, the cache is handed over at once, still through the main queue.
    calls = 0;
    // A second request made after loading still may not call back during the call itself; after
    // settle() it has called back exactly once, with the same object.
    VXCityList::loadInBackground([&](std::shared_ptr<const CityWoeIDGroups> groups) {
        delivered = std::move(groups);
        ++calls;
    });
    EXPECT_EQ(calls, 0);
    qbtest::settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(delivered, direct);
}

// ---- the city list files ----------------------------------------------------------------

TEST(VXCityListNew, ReadsTheBundleFilesOnce)
{
    const auto shared = VXCityListNew::sharedVXCityListNew();
    ASSERT_TRUE(shared);
    // Repeated calls return the same shared object, and that object returns the same list each
    // time.
    EXPECT_EQ(VXCityListNew::sharedVXCityListNew(), shared);
    const auto list = shared->getAllCityIDList();
    ASSERT_TRUE(list);
    EXPECT_EQ(shared->getAllCityIDList(), list);
    // Unlike the database cache, whose map holds only the listed letters, this dictionary keeps
    // all 26 letters while the letter list leaves out the empty ones.
    EXPECT_EQ(list->cities.size(), 26) << "the dictionary holds every letter, also the empty ones";
    EXPECT_FALSE(list->letters.contains(QStringLiteral("I")));

    // Lookup by id ignores case: "cn130100" finds the entry whose ID is "CN130100".
    const VXCityIDPtr sjz = shared->getCityIDByCityIDString(QStringLiteral("cn130100"));
    ASSERT_TRUE(sjz);
    EXPECT_EQ(sjz->ID(), QStringLiteral("CN130100"));
    EXPECT_EQ(sjz->name(), QStringLiteral("石家庄"));
    EXPECT_EQ(sjz->country(), QStringLiteral("中国"));
    EXPECT_EQ(sjz->WoeID(), QStringLiteral("20130100"));
    // The map's zip code passes through an integer.
    EXPECT_EQ(sjz->ZipCode(), QStringLiteral("50000"));
    // Coordinates are checked only loosely, to within 1.0.
    EXPECT_NEAR(sjz->longitude(), 114.5, 1.0);
    EXPECT_NEAR(sjz->latitude(), 38.0, 1.0);

    auto city = std::make_shared<CityWoeID>();
    city->setWoeid(QStringLiteral("20130100"));
    // Lookup by woeid returns the same entry object as lookup by id.
    EXPECT_EQ(shared->checkoutVXCityIDByCityWoeID(city), sjz);
    // A record without a woeid, a null record, an empty id and an unknown id each give null.
    EXPECT_FALSE(shared->checkoutVXCityIDByCityWoeID(std::make_shared<CityWoeID>()));
    EXPECT_FALSE(shared->checkoutVXCityIDByCityWoeID(nullptr));
    EXPECT_FALSE(shared->getCityIDByCityIDString(QString()));
    EXPECT_FALSE(shared->getCityIDByCityIDString(QStringLiteral("CN999999")));
}

TEST(VXCityListNew, GroupsAndCompletesEntries)
{
    VXCityListNew list;
    // Builds one dictionary in the list files' shape. The longitude arrives as a double, a string
    // or an int, so the test can check that each form is read.
    const auto entry = [](const char* id, const char* pinyin, const QVariant& lon) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("cnty"), QStringLiteral("中国")},
                           {QStringLiteral("prov"), QStringLiteral("测试省")},
                           {QStringLiteral("name"), QString::fromLatin1(id)},
                           {QStringLiteral("lon"), lon},
                           {QStringLiteral("lat"), QStringLiteral("31.5")},
                           {QStringLiteral("pinyin"), QString::fromUtf8(pinyin)}};
    };
    // X3 (empty pinyin), X4 (leading digit), X5 (non-ASCII first letter) and the element that is
    // not a dictionary are all skipped; the rest group under B and Z.
    const QVariantList cities{
        entry("X1", "beijing", 116.25), entry("X2", "Baoding", QStringLiteral("115.5")), entry("X3", "", 1.0),
        entry("X4", "1city", 1.0), entry("X5", "ürümqi", 1.0), entry("X6", "zhuhai", 113), QStringLiteral("not a dict"),
    };
    const auto groups = list.InitCityListFromVXCityIDListDic(cities);
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->letters, (QStringList{QStringLiteral("B"), QStringLiteral("Z")}));
    const auto& b = groups->cities.value(QStringLiteral("B"));
    // X1 "beijing" stays ahead of X2 "Baoding", although "Baoding" sorts first both with and
    // without case. Within a letter, entries keep their input order.
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b.at(0)->ID(), QStringLiteral("X1"));
    EXPECT_EQ(b.at(1)->ID(), QStringLiteral("X2"));
    EXPECT_FLOAT_EQ(b.at(0)->longitude(), 116.25f);
    // The string "115.5" is parsed to the same float that a numeric value would give.
    EXPECT_FLOAT_EQ(b.at(1)->longitude(), 115.5f);
    EXPECT_FLOAT_EQ(b.at(1)->latitude(), 31.5f);
    // Letter A is present but holds no city.
    EXPECT_TRUE(groups->cities.value(QStringLiteral("A")).isEmpty());
    EXPECT_FALSE(list.getCityIDByCityIDString(QStringLiteral("X3"))) << "no pinyin: no group";
    EXPECT_FALSE(list.getCityIDByCityIDString(QStringLiteral("X4")));
    EXPECT_FALSE(list.getCityIDByCityIDString(QStringLiteral("X5")));

    // The id "x1" in lowercase still updates X1. A woeid given as an int becomes its decimal
    // string. Zip codes pass through an integer, so "071000" becomes "71000" and 519000 becomes
    // "519000". The unknown id is ignored.
    const QVariantList map{
        QVariantMap{{QStringLiteral("id"), QStringLiteral("x1")}, {QStringLiteral("woeid"), 20000001}, {QStringLiteral("zipcode"), QStringLiteral("071000")}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("X6")}, {QStringLiteral("woeid"), QStringLiteral("20000006")}, {QStringLiteral("zipcode"), 519000}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("nobody")}, {QStringLiteral("woeid"), 1}, {QStringLiteral("zipcode"), 1}},
    };
    list.UpdateCityListWithCityZipcodeMap(map);
    const VXCityIDPtr x1 = list.getCityIDByCityIDString(QStringLiteral("X1"));
    ASSERT_TRUE(x1);
    EXPECT_EQ(x1->WoeID(), QStringLiteral("20000001"));
    EXPECT_EQ(x1->ZipCode(), QStringLiteral("71000"));
    auto city = std::make_shared<CityWoeID>();
    city->setWoeid(QStringLiteral("20000006"));
    const VXCityIDPtr x6 = list.checkoutVXCityIDByCityWoeID(city);
    ASSERT_TRUE(x6);
    EXPECT_EQ(x6->ID(), QStringLiteral("X6"));
    EXPECT_EQ(x6->ZipCode(), QStringLiteral("519000"));

    // A list without any usable entry is not stored: the previous one stays.
    EXPECT_EQ(list.InitCityListFromVXCityIDListDic({entry("Y1", "", 0.0)}), list.getAllCityIDList());
    EXPECT_TRUE(list.getCityIDByCityIDString(QStringLiteral("X1")));
}
