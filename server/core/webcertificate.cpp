/*
 * Makes, stores and reloads the certificate and private key the web server presents over TLS.
 * ensureIn() first asks readFrom() for a kept pair; when there is none, make() issues an authority
 * and a server certificate and writeTo() saves them. OpenSSL builds and signs, Qt's types hold the
 * result, and PEM text carries it from one to the other. The order is the same everywhere: the
 * server's certificate first, its issuers after it in m_chain.
 */
#include "server/core/webcertificate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace kuv {

namespace {

// The free function is part of the type, so each alias below releases its object the right way on
// every return path, including the early failures.
template <class T, void (*Free)(T *)>
struct OpenSslFree {
    void operator()(T *object) const { Free(object); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY, EVP_PKEY_free>>;
using X509Pointer = std::unique_ptr<X509, OpenSslFree<X509, X509_free>>;
using BioPointer = std::unique_ptr<BIO, OpenSslFree<BIO, BIO_free_all>>;
using ExtensionPointer = std::unique_ptr<X509_EXTENSION, OpenSslFree<X509_EXTENSION, X509_EXTENSION_free>>;

// The BIO goes on owning the buffer behind data; the returned array is a copy and outlives it.
QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// "DNS:kuv,DNS:localhost,IP:10.0.0.1": the subject alternative names browsers check.
QByteArray alternativeNames(const QStringList &names, const QList<QHostAddress> &addresses)
{
    QByteArrayList entries;
    for (const QString &name : names)
        entries.append("DNS:" + name.toLatin1());
    for (const QHostAddress &address : addresses)
        entries.append("IP:" + address.toString().toLatin1());
    return entries.join(',');
}

KeyPointer newKey()
{
    // A failed generation gives a null pointer, which make() checks before using either key.
    return KeyPointer(EVP_EC_gen("P-256"));
}

// A certificate of `key` issued by `issuer` (signed with `issuerKey`), or by itself when
// `issuer` is null. An authority certifies certificates and nothing else; a server
// certificate serves `altNames` and certifies nothing.
X509Pointer issue(EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, const QByteArray &commonName,
                  const QByteArray &altNames, const QDateTime &now)
{
    X509Pointer certificate(X509_new());
    if (!certificate)
        return nullptr;
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    // Random serials need no stored counter; clearing the top bit below leaves 127 random bits.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    serial[0] &= 0x7f; // a positive number
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    // The value is copied into the certificate's own serial field, so the temporary number still
    // has to be freed.
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    const time_t start = time_t(now.toSecsSinceEpoch() - 3600); // a clock a little behind still takes it
    ASN1_TIME_set(X509_getm_notBefore(certificate.get()), start);
    // The validity counts from now, not from the start set an hour back, and the seconds are
    // worked out in 64 bits.
    ASN1_TIME_set(X509_getm_notAfter(certificate.get()),
                  time_t(now.toSecsSinceEpoch() + qint64(WebCertificate::VALID_DAYS) * 86400));
    X509_set_pubkey(certificate.get(), key);
    // This points into the certificate: adding entries changes its subject directly, and the name
    // must not be freed here.
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("KUV café server"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0);
    // A self-issued certificate takes its own subject as issuer name, so the subject has to be
    // complete before this step.
    X509 *signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Gives the extension texts their certificates: "hash" is computed from the subject's public
    // key, which must be set by now, and "keyid" is taken from the signer.
    X509V3_set_ctx(&context, signer, certificate.get(), nullptr, nullptr, 0);
    const auto add = [&](int nid, const char *value) {
        // X509_add_ext adds a copy at the end of the list, so the extension made here is freed
        // when the lambda returns.
        const ExtensionPointer extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
        return extension && X509_add_ext(certificate.get(), extension.get(), -1) == 1;
    };
    const bool authority = issuer == nullptr;
    bool extended = add(NID_subject_key_identifier, "hash");
    if (authority) {
        // A path length of 0 lets this authority sign server certificates but no further authority
        // below it.
        extended = extended && add(NID_basic_constraints, "critical,CA:TRUE,pathlen:0")
                   && add(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // "keyid:always" fails if the issuer has no subject key identifier; the authority got one
        // from the "hash" line when it was issued.
        extended = extended && add(NID_authority_key_identifier, "keyid:always")
                   && add(NID_basic_constraints, "critical,CA:FALSE")
                   && add(NID_key_usage, "critical,digitalSignature")
                   && add(NID_ext_key_usage, "serverAuth")
                   && add(NID_subject_alt_name, altNames.constData());
    }
    // Signing comes last because the signature covers all the fields and extensions above.
    // X509_sign returns the signature's length, so zero or less means failure.
    if (!extended || X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return certificate;
}

// Gives an empty array on failure; make() then notices that fewer than two certificates can be
// read back.
QByteArray pemOf(X509 *certificate)
{
    const BioPointer pem(BIO_new(BIO_s_mem()));
    return PEM_write_bio_X509(pem.get(), certificate) ? bioBytes(pem.get()) : QByteArray();
}

// Whether the private key in `keyPem` is the one of the certificate in `certificatePem`.
bool keyMatches(const QByteArray &certificatePem, const QByteArray &keyPem)
{
    // These BIOs read the arrays in place without copying, so both arrays must outlive them.
    const BioPointer certificateBio(BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())));
    const BioPointer keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
    const X509Pointer certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    const KeyPointer key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    // Text that does not parse as a certificate or as a key counts as no match.
    return certificate && key && X509_check_private_key(certificate.get(), key.get()) == 1;
}

Result<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return file.readAll();
}

Result<void> writeWhole(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    // The permissions are set before the bytes go in, so a private key is not written under wider
    // ones. QSaveFile replaces the target only on commit, so a failure before that leaves an
    // earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions)
        || file.write(bytes) != bytes.size() || !file.commit())
        return Failure{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    return {};
}

} // namespace

WebCertificate::WebCertificate(QSslCertificate certificate, QSslKey key)
    : m_certificate(std::move(certificate))
    , m_key(std::move(key))
{
}

Result<WebCertificate> WebCertificate::make(const QStringList &names, const QList<QHostAddress> &addresses,
                                            const QDateTime &now)
{
    // The authority's key signs the server's certificate and is then thrown away: a phone
    // that trusts the café's authority trusts that one certificate, and nobody can ever
    // issue another in its name.
    const KeyPointer authorityKey = newKey();
    const KeyPointer key = newKey();
    if (!authorityKey || !key)
        return Failure{QStringLiteral("cannot make a key for the web certificate")};
    // The first name becomes the common name and part of the authority's name, with "kuv" standing
    // in for an empty list.
    const QByteArray host = (names.isEmpty() ? QStringLiteral("kuv") : names.first()).toUtf8();
    const X509Pointer authority =
        issue(authorityKey.get(), nullptr, authorityKey.get(), "KUV authority of " + host, {}, now);
    // A failed authority leaves this null as well, so the one check below covers both
    // certificates.
    const X509Pointer certificate = authority ? issue(key.get(), authority.get(), authorityKey.get(), host,
                                                      alternativeNames(names, addresses), now)
                                              : nullptr;
    if (!certificate)
        return Failure{QStringLiteral("cannot sign the web certificate")};
    const BioPointer keyPem(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return Failure{QStringLiteral("cannot write the web certificate")};
    QSslKey sslKey(bioBytes(keyPem.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    // The server's certificate goes first so that chain.first() is the one belonging to sslKey;
    // mid(1) then leaves the authority for m_chain.
    const QList<QSslCertificate> chain =
        QSslCertificate::fromData(pemOf(certificate.get()) + pemOf(authority.get()), QSsl::Pem);
    if (sslKey.isNull() || chain.size() != 2)
        return Failure{QStringLiteral("the web certificate made cannot be read back")};
    WebCertificate made(chain.first(), std::move(sslKey));
    made.m_chain = chain.mid(1);
    return made;
}

Result<std::optional<WebCertificate>> WebCertificate::readFrom(const QString &folder)
{
    const QDir dir(folder);
    const QString certificatePath = dir.filePath(CERTIFICATE_FILE);
    const QString keyPath = dir.filePath(KEY_FILE);
    // Only when both files are absent is there no certificate yet, told by an empty optional. With
    // just one of them the read below fails, which keeps ensureIn() from replacing half of a pair.
    if (!QFile::exists(certificatePath) && !QFile::exists(keyPath))
        return std::optional<WebCertificate>();
    const Result<QByteArray> certificatePem = readWhole(certificatePath);
    if (!certificatePem)
        return Failure{certificatePem.error()};
    const Result<QByteArray> keyPem = readWhole(keyPath);
    if (!keyPem)
        return Failure{keyPem.error()};
    // The first certificate is the server's; any after it are its authority's chain, which
    // browsers are sent along.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificatePem, QSsl::Pem);
    if (chain.isEmpty())
        return Failure{certificatePath + QStringLiteral(" holds no certificate")};
    // QSslKey has to be told the algorithm. Taking it from the certificate lets an RSA pair placed
    // in the folder load as well as the EC pair made here.
    const QSsl::KeyAlgorithm algorithm = chain.first().publicKey().algorithm();
    QSslKey key(*keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    // A key that parses may still belong to another certificate, hence the second test.
    if (key.isNull() || !keyMatches(chain.first().toPem(), *keyPem))
        return Failure{keyPath + QStringLiteral(" holds no private key of the certificate in ")
                       + certificatePath};
    WebCertificate found(chain.first(), std::move(key));
    found.m_chain = chain.mid(1);
    return std::optional<WebCertificate>(std::move(found));
}

Result<WebCertificate> WebCertificate::ensureIn(const QString &folder, const QDateTime &now, bool *made,
                                                QString *keptError)
{
    // Set first so that the caller finds a definite value on every return path.
    if (made)
        *made = false;
    Result<std::optional<WebCertificate>> kept = readFrom(folder);
    // Files that exist but cannot be used end in a failure; nothing new is made over them.
    if (!kept)
        return Failure{kept.error()};
    if (kept->has_value())
        return std::move(**kept);
    Result<WebCertificate> fresh = make(machineNames(), machineAddresses(), now);
    if (!fresh)
        return fresh;
    if (made)
        *made = true;
    // Failing to save is not fatal: the fresh certificate is still returned for this run, made
    // stays true, and the reason goes to keptError if the caller asked for it.
    if (const Result<void> written = fresh->writeTo(folder); !written && keptError)
        *keptError = written.error();
    return fresh;
}

Result<void> WebCertificate::writeTo(const QString &folder) const
{
    const QDir dir(folder);
    // The key first: a certificate without its key would make the next start fail.
    if (Result<void> key = writeWhole(dir.filePath(KEY_FILE), m_key.toPem(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        !key)
        return key;
    // One file holds the whole chain, in the order readFrom() expects it.
    QByteArray chain = m_certificate.toPem();
    for (const QSslCertificate &certificate : m_chain)
        chain += certificate.toPem();
    return writeWhole(dir.filePath(CERTIFICATE_FILE), chain,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther);
}

QStringList WebCertificate::machineNames()
{
    QStringList names;
    // Names differing only in case count once. Host "kuv" in domain "lan" gives kuv, kuv.lan and
    // localhost, and the host comes first because make() uses the first name as the common name.
    const auto add = [&names](const QString &name) {
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    };
    const QString host = QHostInfo::localHostName();
    add(host);
    if (!QHostInfo::localDomainName().isEmpty())
        add(host + QLatin1Char('.') + QHostInfo::localDomainName());
    add(QStringLiteral("localhost"));
    return names;
}

QList<QHostAddress> WebCertificate::machineAddresses()
{
    QList<QHostAddress> addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // A link-local IPv6 address carries its interface, which a certificate cannot name.
        if (address.protocol() == QAbstractSocket::IPv4Protocol || address.scopeId().isEmpty())
            addresses.append(address);
    }
    return addresses;
}

QString WebCertificate::fingerprint() const
{
    return fingerprintOf(m_certificate);
}

QSslCertificate WebCertificate::authority() const
{
    // The last certificate of the chain is the topmost issuer; without a chain the certificate
    // stands for its own authority.
    return m_chain.isEmpty() ? m_certificate : m_chain.last();
}

QString WebCertificate::fingerprintOf(const QSslCertificate &certificate)
{
    // The 32 bytes of the digest become 64 upper-case hex digits in pairs parted by colons, such
    // as "0A:F3:...".
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QSslConfiguration WebCertificate::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // TLS expects the server's own certificate first, followed by its issuers.
    QList<QSslCertificate> chain{m_certificate};
    chain += m_chain;
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(m_key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // browsers bring no certificate
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

} // namespace kuv
