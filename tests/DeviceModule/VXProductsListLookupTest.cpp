// The product model lookup and the filter-shop links against the devkit's API stand-in over
// HTTPS: the request it makes, what it learns, what it keeps in the Documents copy, and that
// the main thread never waits for it.

#include "DeviceModule/VXProductsList.h"

#include "core/AppParameter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ChildTest.h"
#include "tests/support/ApiStubFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

#include <future>

namespace {

const QString kModel = QStringLiteral("quellbreeze/model");

QString documentsCopy()
{
    return platform::Paths::documents() + QStringLiteral("/VXProductsList.plist");
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class VXProductsListLookupIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(documentsCopy());
        ASSERT_TRUE(stub.start());
        // The links are read from the settings the stand-in has just written.
        AppParameter::sharedAppParameter()->defaultOnlineParameters();
    }
    void TearDown() override
    {
        qbtest::waitUntil([] { return platform::URLConnection::activeCount() == 0; }, 15000);
        QFile::remove(documentsCopy());
    }

    // The asynchronous lookup, waited for on the main thread's event loop.
    QString lookUp(const QString& sn)
    {
        QString answer;
        bool done = false;
        products->productCodeForSNString(sn, [&](const QString& code) {
            answer = code;
            done = true;
        });
        EXPECT_TRUE(qbtest::waitUntil([&] { return done; }, 20000));
        return answer;
    }

    qbtest::ApiStubFixture stub;
    std::shared_ptr<VXProductsList> products = VXProductsList::sharedVXProductsList();
};

} // namespace

TEST_F(VXProductsListLookupIntegration, LearnsAModelAndKeepsItInDocuments)
{
    EXPECT_EQ(lookUp("120212345678"), QStringLiteral("QVN350"));
    const auto requests = stub.requests(kModel);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    EXPECT_EQ(requests[0].query, QStringLiteral("model=1202"));
    EXPECT_TRUE(requests[0].body.isEmpty());

    // The Documents copy is the bundle's list plus the learned model.
    const QVariantMap list = products->productsListDictFromPlist();
    EXPECT_EQ(list.value("1202").toMap().value("ProductCode").toString(), QStringLiteral("QVN350"));
    EXPECT_EQ(list.value("1202").toMap().value("SNPrefix").toString(), QStringLiteral("1202"));
    EXPECT_EQ(list.value("1201").toMap().value("ProductCode").toString(), QStringLiteral("QVN260"));
    EXPECT_TRUE(QFile::exists(documentsCopy()));

    // Known now: answered from the list, synchronously too, without another request.
    EXPECT_EQ(lookUp("1202876543210000"), QStringLiteral("QVN350"));
    EXPECT_EQ(products->productCodeForSNString("120287654321"), QStringLiteral("QVN350"));
    EXPECT_EQ(stub.requests(kModel).size(), 1);
}

TEST_F(VXProductsListLookupIntegration, LearningKeepsTheOtherEntriesAsTheyWere)
{
    {
        QFile f(documentsCopy());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                "<key>1201</key><dict><key>ProductCode</key><string>LOCAL260</string>"
                "<key>Revision</key><integer>3</integer><key>Retired</key><false/>"
                "<key>Seen</key><date>2024-05-01T08:00:00Z</date><key>Icon</key><data>AAE=</data>"
                "</dict></dict></plist>");
    }
    EXPECT_EQ(lookUp("120212345678"), QStringLiteral("QVN350"));

    EXPECT_TRUE(fileBytes(documentsCopy()).startsWith("<?xml")) << "the list stays an XML file";
    const QVariantMap list = platform::PropertyListFile::read(documentsCopy()).toMap();
    EXPECT_EQ(list.value("1202").toMap().value("ProductCode"), QStringLiteral("QVN350"));
    const QVariantMap kept = list.value("1201").toMap();
    EXPECT_EQ(kept.value("ProductCode"), QStringLiteral("LOCAL260"));
    EXPECT_EQ(kept.value("Revision"), QVariant::fromValue<qint64>(3));
    EXPECT_EQ(kept.value("Retired"), QVariant(false));
    EXPECT_EQ(kept.value("Seen"), QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(kept.value("Icon"), QByteArray("\x00\x01", 2));
}

TEST_F(VXProductsListLookupIntegration, UnnamedModelsAreNotRemembered)
{
    EXPECT_EQ(lookUp("990112345678"), QStringLiteral("Vextora device")) << "the stand-in does not know 9901";
    struct Case {
        const char* label;
        int status;
        QByteArray body;
    } cases[] = {
        {"other code", 200, R"({"code":404,"data":"ZX900"})"},
        {"no data", 200, R"({"code":200})"},
        {"data not a text", 200, R"({"code":200,"data":{"name":"ZX900"}})"},
        {"not JSON", 200, "<html>"},
        {"server error", 500, R"({"code":200,"data":"ZX900"})"},
    };
    int expected = 1;
    for (const auto& c : cases) {
        stub.clearReplies();
        stub.setRawReply(kModel, {}, c.status, c.body);
        EXPECT_EQ(lookUp("100412345678"), QStringLiteral("Vextora device")) << c.label;
        EXPECT_EQ(stub.requests(kModel).size(), ++expected) << c.label << ": asks again next time";
        EXPECT_FALSE(QFile::exists(documentsCopy())) << c.label;
    }
    // "code" as digits in a text is read like a number.
    stub.clearReplies();
    stub.setRawReply(kModel, {}, 200, R"({"code":"200","data":"ZX800"})");
    EXPECT_EQ(lookUp("100412345678"), QStringLiteral("ZX800"));
}

TEST_F(VXProductsListLookupIntegration, MainThreadNeverWaits)
{
    stub.holdReplies(kModel);
    // The stand-in never answers: on the main thread the answer still comes at once.
    EXPECT_EQ(products->productCodeForSNString("100412345678"), QStringLiteral("Vextora device"));
    EXPECT_TRUE(products->checkTypestringFromServer("100412345678").isNull());
    ASSERT_TRUE(stub.waitForRequests(kModel, 1, 15000));
    // A second ask while the first is open does not start another request.
    EXPECT_EQ(products->productCodeForSNString("100412345678"), QStringLiteral("Vextora device"));

    // The held request times out after 6 s; the next one is answered and learned.
    stub.clearReplies();
    ASSERT_TRUE(qbtest::waitUntil([&] {
        products->productCodeForSNString("100412345678");
        return products->productCodeforTypeNumString("1004") == QLatin1String("RLMT420");
    }, 30000));
    EXPECT_EQ(stub.requests(kModel).size(), 2);
}

TEST_F(VXProductsListLookupIntegration, WorkerThreadWaitsForTheAnswer)
{
    auto worker = platform::DispatchQueue::serial(QStringLiteral("test worker"));
    std::promise<QString> answer;
    auto future = answer.get_future();
    worker->async([&] { answer.set_value(products->productCodeForSNString("100412345678")); });
    // Keep the main thread's event loop turning: the worker reads the link there.
    ASSERT_TRUE(qbtest::waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    EXPECT_EQ(future.get(), QStringLiteral("RLMT420"));
    EXPECT_EQ(products->productCodeforTypeNumString("1004"), QStringLiteral("RLMT420"));
}

TEST_F(VXProductsListLookupIntegration, FilterShopLinks)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto parameters = AppParameter::sharedAppParameter();
    const QString general = parameters->vxFilterStoreLink();
    EXPECT_EQ(products->storeLinkForDeviceFilter("100112345678"), parameters->vxFilterStoreLink_RLMT320());
    EXPECT_EQ(products->storeLinkForDeviceFilter("100212345678"), parameters->vxFilterStoreLink_RLMT320C());
    EXPECT_EQ(products->storeLinkForDeviceFilter("120112345678"), parameters->vxFilterStoreLink_QVN260());
    EXPECT_EQ(products->storeLinkForDeviceFilter("100312345678"), general);
    EXPECT_EQ(products->storeLinkForDeviceFilter("bad"), general);
    EXPECT_TRUE(products->storeLinkForDeviceFilter(QString()).isNull());
    // Each link handed out asks for fresh online parameters.
    EXPECT_TRUE(stub.waitForRequests(QStringLiteral("quellbreeze/OnlineParam"), 1, 15000));
}
