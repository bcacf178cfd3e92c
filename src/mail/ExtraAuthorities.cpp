#include "mail/ExtraAuthorities.h"

#include <QHostAddress>
#include <QUrl>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

template <typename T, void (*Free)(T*)>
struct OpenSslFree
{
    void operator()(T* p) const { Free(p); }
};
using StorePtr = std::unique_ptr<X509_STORE, OpenSslFree<X509_STORE, X509_STORE_free>>;
using StoreContextPtr = std::unique_ptr<X509_STORE_CTX, OpenSslFree<X509_STORE_CTX, X509_STORE_CTX_free>>;
using ContextPtr = std::unique_ptr<SSL_CTX, OpenSslFree<SSL_CTX, SSL_CTX_free>>;

void freeChain(STACK_OF(X509)* chain)
{
    sk_X509_free(chain);  // the certificates belong to their QSslCertificate
}
using ChainPtr = std::unique_ptr<STACK_OF(X509), OpenSslFree<STACK_OF(X509), freeChain>>;

X509* nativeOf(const QSslCertificate& certificate)
{
    return static_cast<X509*>(certificate.handle());
}

bool expectHost(X509_VERIFY_PARAM* param, const QString& host)
{
    // An address is matched against the certificate's address entries, a name in its ASCII form against
    // its DNS names, as the handshake's own check does.
    if (!QHostAddress(host).isNull())
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.toLatin1().constData()) == 1;
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        return false;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) == 1;
}

// The security level the library's configuration gives every TLS connection (keys and digests too weak
// for it fail the handshake's check); a chain checked here is held to the same.
int configuredSecurityLevel()
{
    static const int level = [] {
        const ContextPtr context(SSL_CTX_new(TLS_client_method()));
        return context ? SSL_CTX_get_security_level(context.get()) : 2;
    }();
    return level;
}

// The system's CA folder (or the one SSL_CERT_DIR names), read one certificate at a time as a chain
// needs it: an intermediate CA of the file may lead to a root of the system.
bool addSystemFolder(X509_STORE* store)
{
    X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    return folder && X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT) == 1;
}

}  // namespace

Result<ExtraAuthorities> ExtraAuthorities::fromFile(const QString& path)
{
    QList<QSslCertificate> authorities = QSslCertificate::fromPath(path, QSsl::Pem);
    if (authorities.isEmpty())
        return Result<ExtraAuthorities>::failure(QStringLiteral("The CA file could not be read: %1").arg(path));
    return ExtraAuthorities(std::move(authorities));
}

bool ExtraAuthorities::trust(const QList<QSslCertificate>& chain, const QString& host) const
{
    if (chain.isEmpty() || host.isEmpty() || !nativeOf(chain.first()))
        return false;
    StorePtr store(X509_STORE_new());
    ChainPtr untrusted(sk_X509_new_null());
    StoreContextPtr context(X509_STORE_CTX_new());
    if (!store || !untrusted || !context)
        return false;
    for (const QSslCertificate& authority : m_authorities) {
        if (X509* native = nativeOf(authority); !native || X509_STORE_add_cert(store.get(), native) != 1)
            return false;
    }
    if (!addSystemFolder(store.get()))
        return false;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (X509* native = nativeOf(chain[i]); !native || !sk_X509_push(untrusted.get(), native))
            return false;
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), nativeOf(chain.first()), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    if (X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER) != 1 || !expectHost(param, host))
        return false;
    X509_VERIFY_PARAM_set_auth_level(param, configuredSecurityLevel());
    return X509_verify_cert(context.get()) == 1;
}
