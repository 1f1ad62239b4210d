// The product model lookup against a loopback HTTP server run by the test: the request it
// makes, what it learns, what it keeps in the Documents copy, and that the main thread never
// waits for it.

#include "VXProductsList.h"

#include "foundation/DispatchQueue.h"
#include "foundation/Paths.h"
#include "foundation/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <future>

namespace {

// Answers every request with one fixed JSON body and records the request lines.
class ModelServer : public QObject {
public:
    ModelServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString link() const
    {
        return QStringLiteral("http://127.0.0.1:%1/quellbreeze/model").arg(m_server.serverPort());
    }

    void setReply(const QByteArray& body, int status = 200)
    {
        m_body = body;
        m_status = status;
    }

    QStringList requests;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        requests << QString::fromLatin1(buffer.left(buffer.indexOf("\r\n")));
        m_pending.remove(socket);
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QByteArray m_body = "{}";
    int m_status = 200;
};

QString documentsCopy()
{
    return platform::Paths::documents() + QStringLiteral("/VXProductsList.plist");
}

class VXProductsListLookupIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(documentsCopy());
        platform::Settings::write(QStringLiteral("api/modelLink"), server.link());
    }
    void TearDown() override { QFile::remove(documentsCopy()); }

    // The asynchronous lookup, waited for on the main thread's event loop.
    QString lookUp(const QString& sn)
    {
        QString answer;
        bool done = false;
        products->productCodeForSNString(sn, [&](const QString& code) {
            answer = code;
            done = true;
        });
        EXPECT_TRUE(qbtest::waitUntil([&] { return done; }, 15000));
        return answer;
    }

    ModelServer server;
    std::shared_ptr<VXProductsList> products = VXProductsList::sharedVXProductsList();
};

} // namespace

TEST_F(VXProductsListLookupIntegration, LearnsAModelAndKeepsItInDocuments)
{
    server.setReply(R"({"code":200,"data":"ZX900"})");
    EXPECT_EQ(lookUp("990112345678"), QStringLiteral("ZX900"));
    ASSERT_EQ(server.requests.size(), 1);
    const QString line = server.requests.first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("POST /quellbreeze/model?"))) << line.toStdString();
    const QUrlQuery query(QUrl(line.section(QLatin1Char(' '), 1, 1)).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("model")), QStringLiteral("9901"));

    // The Documents copy is the bundle's list plus the learned model.
    const QVariantMap list = products->productsListDictFromPlist();
    EXPECT_EQ(list.value("9901").toMap().value("ProductCode").toString(), QStringLiteral("ZX900"));
    EXPECT_EQ(list.value("9901").toMap().value("SNPrefix").toString(), QStringLiteral("9901"));
    EXPECT_EQ(list.value("1201").toMap().value("ProductCode").toString(), QStringLiteral("QVN260"));
    EXPECT_TRUE(QFile::exists(documentsCopy()));

    // Known now: answered from the list, synchronously too, without another request.
    EXPECT_EQ(lookUp("990187654321"), QStringLiteral("ZX900"));
    EXPECT_EQ(products->productCodeForSNString("990187654321"), QStringLiteral("ZX900"));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(VXProductsListLookupIntegration, UnnamedModelsAreNotRemembered)
{
    struct Case {
        const char* label;
        QByteArray body;
        int status;
    } cases[] = {
        {"other code", R"({"code":404,"data":"ZX900"})", 200},
        {"no data", R"({"code":200})", 200},
        {"data not a text", R"({"code":200,"data":{"name":"ZX900"}})", 200},
        {"not JSON", "<html>", 200},
        {"server error", R"({"code":200,"data":"ZX900"})", 500},
    };
    int expectedRequests = 0;
    for (const auto& c : cases) {
        server.setReply(c.body, c.status);
        EXPECT_EQ(lookUp("980112345678"), QStringLiteral("Vextora device")) << c.label;
        EXPECT_EQ(server.requests.size(), ++expectedRequests) << c.label << ": asks again next time";
        EXPECT_FALSE(QFile::exists(documentsCopy())) << c.label;
    }
    // "code" as digits in a text is read like a number.
    server.setReply(R"({"code":"200","data":"ZX800"})");
    EXPECT_EQ(lookUp("980112345678"), QStringLiteral("ZX800"));
}

TEST_F(VXProductsListLookupIntegration, MainThreadNeverWaits)
{
    server.setReply(R"({"code":200,"data":"ZX700"})");
    // On the main thread the synchronous form answers at once and learns in the background.
    EXPECT_EQ(products->productCodeForSNString("970112345678"), QStringLiteral("Vextora device"));
    EXPECT_TRUE(products->checkTypestringFromServer("970112345678").isNull());
    ASSERT_TRUE(qbtest::waitUntil([&] { return products->productCodeforTypeNumString("9701") == QLatin1String("ZX700"); }, 15000));
    EXPECT_EQ(products->productCodeForSNString("970112345678"), QStringLiteral("ZX700"));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(VXProductsListLookupIntegration, WorkerThreadWaitsForTheAnswer)
{
    server.setReply(R"({"code":200,"data":"ZX600"})");
    auto worker = platform::DispatchQueue::serial(QStringLiteral("test worker"));
    std::promise<QString> answer;
    auto future = answer.get_future();
    worker->async([&] { answer.set_value(products->productCodeForSNString("960112345678")); });
    // The test server lives on the main thread: keep its event loop turning while waiting.
    ASSERT_TRUE(qbtest::waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    EXPECT_EQ(future.get(), QStringLiteral("ZX600"));
    EXPECT_EQ(products->productCodeforTypeNumString("9601"), QStringLiteral("ZX600"));
}
