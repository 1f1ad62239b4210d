/*
 * Checks a server's certificate chain with OpenSSL. It turns the Qt certificates into OpenSSL
 * ones, the first as the leaf and the rest as untrusted intermediates. It then builds a store of
 * the system's authorities and/or the CA file, sets the TLS-server purpose and the host name or IP
 * address, and runs X509_verify_cert. Each early return names the step that failed. The OpenSSL
 * error queue is cleared before the result goes back.
 */
#include "platform/foundation/ServerCertificateCheck.h"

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

// Deleters let unique_ptr free each OpenSSL object on every return path. The stack deleter also
// frees each certificate pushed onto it.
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

// Converts through DER. The result is null when OpenSSL cannot parse the bytes, and the caller
// owns a non-null result.
X509* toX509(const QSslCertificate& cert)
{
    const QByteArray der = cert.toDer();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &p, der.size());
}

// The oldest error OpenSSL queued; the queue is left empty.
QString opensslError()
{
    // Only the first queued error is kept; the clear drops any errors queued after it.
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e)
        return QStringLiteral("unknown error");
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// The reason defaults to empty, which is how ReadLeaf and FindCaFile report.
ServerCertificateCheck::Result failure(ServerCertificateCheck::Step step, QString reason = {})
{
    // Nothing of this check stays queued for the thread's next OpenSSL caller.
    ERR_clear_error();
    return {step, std::move(reason)};
}

} // namespace

ServerCertificateCheck::Result ServerCertificateCheck::verify(const QList<QSslCertificate>& chain, const QString& host,
                                                              bool systemAuthorities, const QString& caFile)
{
    // An empty chain and an unreadable first certificate both end at ReadLeaf.
    std::unique_ptr<X509, X509Deleter> leaf(chain.isEmpty() ? nullptr : toX509(chain.first()));
    if (!leaf)
        return failure(Step::ReadLeaf);
    std::unique_ptr<STACK_OF(X509), StackDeleter> untrusted(sk_X509_new_null());
    // An intermediate that does not parse is skipped rather than failing the check; the
    // verification then succeeds only if a path exists without it.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (X509* x = toX509(chain.at(i)))
            sk_X509_push(untrusted.get(), x);
    }

    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    // With systemAuthorities false and no caFile, the store stays empty and every chain then fails
    // at Verify.
    if (!store || (systemAuthorities && X509_STORE_set_default_paths(store.get()) != 1))
        return failure(Step::LoadAuthorities, opensslError());
    if (!caFile.isEmpty()) {
        // A missing path or a directory is caught here, before OpenSSL is asked to load it.
        if (!QFileInfo(caFile).isFile())
            return failure(Step::FindCaFile);
        if (X509_STORE_load_file(store.get(), QFile::encodeName(caFile).constData()) != 1)
            return failure(Step::LoadCaFile, opensslError());
    }

    std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return failure(Step::SetUp, opensslError());
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Brackets are removed only for the IP test: "[::1]" becomes "::1", which parses as an address
    // and is checked as an IP. "example.org" does not parse and is checked as a DNS name.
    QString address = host;
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    const QByteArray name = host.toUtf8();
    const int set = QHostAddress().setAddress(address)
                        ? X509_VERIFY_PARAM_set1_ip_asc(param, address.toLatin1().constData())
                        : X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size()));
    if (set != 1)
        return failure(Step::NameHost, opensslError());

    // The reason is taken from the context's verification error, not from the error queue.
    if (X509_verify_cert(ctx.get()) != 1)
        return failure(Step::Verify, QString::fromLatin1(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()))));
    return {};
}

} // namespace platform
