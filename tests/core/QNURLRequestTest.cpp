/*
 * Tests the URL request builder. A parameterised table passes a base URL, an HTTP method and
 * name/value pairs through requestWithURL and addValue, then compares the fully encoded URL from
 * both request() and packagedURLString(). Other tests decode the query back to the given values,
 * compare the 15-second default timeout with requestWithTimeout, and check that a missing URL,
 * method, name or value adds nothing. Every built request is expected to carry no body and no
 * header fields, and parameters stay in the query even for POST.
 */
#include "core/QNURLRequest.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

const QString kBase = QStringLiteral("https://api.mero.com.cn/quellbreeze/time");

struct BuildCase {
    const char* name;
    QString base;
    QString method;
    QList<QPair<QString, QString>> params; // value, name: the order of addValue
    QString expectedURL;                   // as sent, fully encoded
};

// gtest calls PrintTo to show a failing parameter, so a case is reported by its name instead of as
// raw struct bytes.
void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class QNURLRequestBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(QNURLRequestBuild, SendsEachParameterEncodedOnItsOwnInTheQuery)
{
    const BuildCase& c = GetParam();
    auto builder = QNURLRequest::requestWithURL(c.base, c.method);
    ASSERT_TRUE(builder);
    for (const auto& [value, name] : c.params)
        builder->addValue(value, name);
    const auto request = builder->request();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->URL().toString(QUrl::FullyEncoded), c.expectedURL);
    // Both ways of reading the URL are expected to give the same encoded text, so the builder and
    // the request must encode the same way.
    EXPECT_EQ(builder->packagedURLString(), c.expectedURL);
    EXPECT_EQ(request->HTTPMethod(), c.method);
    EXPECT_TRUE(request->HTTPBody().isEmpty());
    EXPECT_TRUE(request->allHTTPHeaderFields().isEmpty());
    // Every request is expected to skip both local and remote caches.
    EXPECT_EQ(request->cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    EXPECT_DOUBLE_EQ(request->timeoutInterval(), 15.0);
}

// Among the cases, a repeated name keeps only its last value, a base URL's own query is extended
// with &, and a %20 already in the base becomes %2520 because its percent sign is escaped again.
// The final lambda names each instantiation after the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, QNURLRequestBuild, ::testing::Values(
    BuildCase{"NoParametersGivesTheBareURL", kBase, QStringLiteral("GET"), {}, kBase},
    BuildCase{"PostWithoutParametersHasNoQueryAndNoBody", kBase, QStringLiteral("POST"), {}, kBase},
    BuildCase{"TwoParametersJoinedByOneAmpersand", kBase, QStringLiteral("GET"),
              {{QStringLiteral("7"), QStringLiteral("id")}, {QStringLiteral("1780300800"), QStringLiteral("timestamp")}},
              kBase + QStringLiteral("?id=7&timestamp=1780300800")},
    BuildCase{"SpaceBecomesPercent20", kBase, QStringLiteral("GET"),
              {{QStringLiteral("a b"), QStringLiteral("q")}}, kBase + QStringLiteral("?q=a%20b")},
    BuildCase{"ChineseTextGoesAsEscapedUtf8", kBase, QStringLiteral("GET"),
              {{QStringLiteral("北京"), QStringLiteral("city")}}, kBase + QStringLiteral("?city=%E5%8C%97%E4%BA%AC")},
    BuildCase{"DelimitersInAValueCannotAddAParameter", kBase, QStringLiteral("GET"),
              {{QStringLiteral("a&admin=1+b=c#d"), QStringLiteral("name")}},
              kBase + QStringLiteral("?name=a%26admin%3D1%2Bb%3Dc%23d")},
    BuildCase{"NamesAreEncodedToo", kBase, QStringLiteral("GET"),
              {{QStringLiteral("1"), QStringLiteral("a&b")}}, kBase + QStringLiteral("?a%26b=1")},
    BuildCase{"UnreservedCharactersStay", kBase, QStringLiteral("GET"),
              {{QStringLiteral("Az09-._~"), QStringLiteral("k")}}, kBase + QStringLiteral("?k=Az09-._~")},
    BuildCase{"RepeatedNameKeepsTheLastValue", kBase, QStringLiteral("GET"),
              {{QStringLiteral("first"), QStringLiteral("key")}, {QStringLiteral("second"), QStringLiteral("key")}},
              kBase + QStringLiteral("?key=second")},
    BuildCase{"PostKeepsTheParametersInTheQuery", kBase, QStringLiteral("POST"),
              {{QStringLiteral("RLM1"), QStringLiteral("model")}}, kBase + QStringLiteral("?model=RLM1")},
    BuildCase{"URLWithAQueryGetsTheParametersJoinedWithAmpersand", kBase + QStringLiteral("?v=2"), QStringLiteral("GET"),
              {{QStringLiteral("x"), QStringLiteral("key")}}, kBase + QStringLiteral("?v=2&key=x")},
    BuildCase{"EscapeInTheBaseURLIsEscapedAgain", QStringLiteral("https://api.mero.com.cn/a%20b"), QStringLiteral("GET"),
              {}, QStringLiteral("https://api.mero.com.cn/a%2520b")}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(QNURLRequest, QueryDecodesBackToExactlyTheValuesGiven)
{
    const QList<QString> values{QStringLiteral("a b"), QStringLiteral("x&y=z"), QStringLiteral("1+1"),
                                QStringLiteral("#frag"), QStringLiteral("100%"), QStringLiteral("上海")};
    QNURLRequest builder;
    builder.setURL(kBase);
    for (int i = 0; i < values.size(); ++i)
        builder.addValue(values[i], QStringLiteral("p%1").arg(i));
    const auto request = builder.request();
    ASSERT_TRUE(request);
    // QUrlQuery splits on & and =, so any delimiter left unescaped in a value would appear as an
    // extra item or a shortened value.
    const QUrlQuery query(request->URL());
    ASSERT_EQ(query.queryItems().size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(query.queryItemValue(QStringLiteral("p%1").arg(i), QUrl::FullyDecoded), values[i]);
    // A # in a value must stay escaped, or everything after it would become a fragment.
    EXPECT_FALSE(request->URL().hasFragment());
}

TEST(QNURLRequest, TimeoutIsFifteenSecondsUnlessGiven)
{
    auto builder = QNURLRequest::requestWithURL(kBase, QStringLiteral("POST"));
    EXPECT_DOUBLE_EQ(builder->request()->timeoutInterval(), 15.0);
    EXPECT_DOUBLE_EQ(builder->requestWithTimeout(6.0)->timeoutInterval(), 6.0);
}

TEST(QNURLRequest, MissingInputsBuildNothingAndSetNothing)
{
    // An empty URL or an empty method makes the factory return null instead of a partly built
    // builder.
    EXPECT_EQ(QNURLRequest::requestWithURL(QString(), QStringLiteral("GET")), nullptr);
    EXPECT_EQ(QNURLRequest::requestWithURL(kBase, QString()), nullptr);

    QNURLRequest builder;
    // A default-constructed builder reports GET but has no URL, so request() yields an empty
    // optional.
    EXPECT_EQ(builder.Method(), QStringLiteral("GET"));
    EXPECT_FALSE(builder.request().has_value());

    builder.setURL(kBase);
    // A null value or a null name is ignored, and so is removing a name that was never added, so
    // the URL stays bare.
    builder.addValue(QString(), QStringLiteral("a"));
    builder.addValue(QStringLiteral("1"), QString());
    builder.removeBodyParameter(QStringLiteral("never-added"));
    EXPECT_EQ(builder.request()->URL().toString(), kBase);

    // QString("") is empty but not null, so it is added and encodes as empty=. The integer
    // overload writes 42 in decimal.
    builder.addValue(QString(""), QStringLiteral("empty"));
    builder.addValue(int64_t(42), QStringLiteral("n"));
    EXPECT_EQ(builder.packagedURLString(), kBase + QStringLiteral("?empty=&n=42"));
    // removeBodyParameter drops the named query parameter, and once both parameters are gone no ?
    // is left.
    builder.removeBodyParameter(QStringLiteral("empty"));
    builder.removeBodyParameter(QStringLiteral("n"));
    EXPECT_EQ(builder.packagedURLString(), kBase);
}

} // namespace
