#include "platform/xmpp/XmppServerTrust.h"

#include "platform/foundation/Settings.h"

#include <QFileInfo>
#include <QHostAddress>

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace platform {

namespace {

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
struct StackDeleter {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
struct StoreDeleter {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxDeleter {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

X509* toX509(const QSslCertificate& cert)
{
    const QByteArray der = cert.toDer();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &p, der.size());
}

QString opensslError()
{
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e)
        return QStringLiteral("unknown error");
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

} // namespace

XmppServerTrust::XmppServerTrust(QList<QSslCertificate> chain, QString peerName, QString caFile)
    : m_chain(std::move(chain)), m_peerName(std::move(peerName)), m_caFile(std::move(caFile))
{
}

QString XmppServerTrust::configuredCaFile()
{
    return Settings::string(QStringLiteral("tls/caFile"));
}

QString XmppServerTrust::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool XmppServerTrust::evaluate()
{
    std::lock_guard lock(m_mutex);
    if (m_result)
        return *m_result;
    auto fail = [&](const QString& why) {
        m_error = why;
        m_result = false;
        return false;
    };
    if (m_chain.isEmpty() || m_chain.first().isNull())
        return fail(QStringLiteral("the server presented no certificate"));
    if (m_peerName.isEmpty())
        return fail(QStringLiteral("no peer name to check the certificate against"));

    std::unique_ptr<X509, X509Deleter> leaf(toX509(m_chain.first()));
    if (!leaf)
        return fail(QStringLiteral("unreadable server certificate"));
    std::unique_ptr<STACK_OF(X509), StackDeleter> untrusted(sk_X509_new_null());
    for (qsizetype i = 1; i < m_chain.size(); ++i) {
        if (X509* x = toX509(m_chain.at(i)))
            sk_X509_push(untrusted.get(), x);
    }

    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    if (!store || X509_STORE_set_default_paths(store.get()) != 1)
        return fail(QStringLiteral("cannot load the system's certificate authorities: %1").arg(opensslError()));
    if (!m_caFile.isEmpty()) {
        if (!QFileInfo(m_caFile).isFile())
            return fail(QStringLiteral("the CA file %1 does not exist").arg(m_caFile));
        if (X509_STORE_load_file(store.get(), QFile::encodeName(m_caFile).constData()) != 1)
            return fail(QStringLiteral("cannot load the CA file %1: %2").arg(m_caFile, opensslError()));
    }

    std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return fail(QStringLiteral("cannot set up certificate verification: %1").arg(opensslError()));
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const QByteArray name = m_peerName.toUtf8();
    QHostAddress address;
    QString ipText = m_peerName;
    if (ipText.startsWith(QLatin1Char('[')) && ipText.endsWith(QLatin1Char(']')))
        ipText = ipText.mid(1, ipText.size() - 2);
    int set = address.setAddress(ipText) ? X509_VERIFY_PARAM_set1_ip_asc(param, ipText.toLatin1().constData())
                                         : X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size()));
    if (set != 1)
        return fail(QStringLiteral("cannot check the certificate for %1").arg(m_peerName));

    int ok = X509_verify_cert(ctx.get());
    if (ok != 1) {
        int err = X509_STORE_CTX_get_error(ctx.get());
        return fail(QStringLiteral("certificate not trusted for %1: %2")
                        .arg(m_peerName, QString::fromLatin1(X509_verify_cert_error_string(err))));
    }
    m_error.clear();
    m_result = true;
    return true;
}

} // namespace platform
