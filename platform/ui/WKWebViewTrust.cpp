// The web view's check of a server chain that the page engine could not trust by itself:
// the chain must verify against the CA file of the settings, for a TLS server, now, and for
// the host. OpenSSL does the verification, as for the application's own HTTPS.
#include "platform/ui/WKWebView.h"

#include "platform/foundation/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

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

} // namespace

bool WKWebView::trustsCertificateChain(const QList<QSslCertificate>& chain, const QString& host, QString* error)
{
    auto fail = [error](const QString& why) {
        ERR_clear_error();
        if (error)
            *error = why;
        return false;
    };
    const QString caFile = Settings::string(QStringLiteral("tls/caFile"));
    if (caFile.isEmpty())
        return fail(QStringLiteral("no CA file is configured"));
    if (!QFileInfo(caFile).isFile())
        return fail(QStringLiteral("the CA file does not exist"));
    if (chain.isEmpty() || chain.first().isNull())
        return fail(QStringLiteral("the server presented no certificate"));
    if (host.isEmpty())
        return fail(QStringLiteral("no host to check the certificate against"));

    std::unique_ptr<X509, X509Deleter> leaf(toX509(chain.first()));
    if (!leaf)
        return fail(QStringLiteral("unreadable server certificate"));
    std::unique_ptr<STACK_OF(X509), StackDeleter> untrusted(sk_X509_new_null());
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (X509* x = toX509(chain.at(i)))
            sk_X509_push(untrusted.get(), x);

    // Only the configured file: the system's authorities are the engine's own business.
    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), QFile::encodeName(caFile).constData()) != 1)
        return fail(QStringLiteral("cannot load the CA file"));

    std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return fail(QStringLiteral("cannot set up certificate verification"));
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    QString name = host;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    const QByteArray utf8 = name.toUtf8();
    const int set = QHostAddress().setAddress(name) ? X509_VERIFY_PARAM_set1_ip_asc(param, utf8.constData())
                                                    : X509_VERIFY_PARAM_set1_host(param, utf8.constData(), size_t(utf8.size()));
    if (set != 1)
        return fail(QStringLiteral("cannot check the certificate for the host"));
    if (X509_verify_cert(ctx.get()) != 1) {
        const int err = X509_STORE_CTX_get_error(ctx.get());
        return fail(QStringLiteral("certificate not trusted: %1").arg(QString::fromLatin1(X509_verify_cert_error_string(err))));
    }
    if (error)
        error->clear();
    return true;
}

} // namespace platform
