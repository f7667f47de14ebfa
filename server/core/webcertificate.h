#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

// The certificate and private key the web console answers browsers with over HTTPS. The
// server keeps them in its program folder, as kuv-web.crt and kuv-web.key (PEM); a café that
// has a certificate of its own (from its own authority) puts it there under those names.
// Otherwise the café makes one of its own: a certificate for the server's names and
// addresses, issued by an authority of the café's own (self-signed, whose key is thrown
// away once it has signed), which each browser or phone is told to trust once, checked by
// its fingerprint.
class WebCertificate
{
public:
    static inline const QString CERTIFICATE_FILE = QStringLiteral("kuv-web.crt");
    static inline const QString KEY_FILE = QStringLiteral("kuv-web.key");
    // Browsers and phones refuse certificates that claim to last longer than this.
    static constexpr int VALID_DAYS = 825;

    // A new certificate (an EC P-256 key) naming `names` and `addresses`, with the
    // authority that issued it.
    static Result<WebCertificate> make(const QStringList &names, const QList<QHostAddress> &addresses,
                                       const QDateTime &now);
    // The certificate kept in `folder`: none (and no error) when neither file is there.
    static Result<std::optional<WebCertificate>> readFrom(const QString &folder);
    // The certificate kept in `folder`, made and kept first when there is none (`made` tells).
    // A certificate that cannot be kept is still returned: the console answers with it
    // until the next start, and `keptError` says why it is not kept.
    static Result<WebCertificate> ensureIn(const QString &folder, const QDateTime &now,
                                           bool *made = nullptr, QString *keptError = nullptr);
    // The names a certificate made for this machine carries: its host name (with and without
    // the domain), localhost and every address of the machine.
    static QStringList machineNames();
    static QList<QHostAddress> machineAddresses();

    // Writes both files; the key readable by its owner alone.
    Result<void> writeTo(const QString &folder) const;

    const QSslCertificate &certificate() const { return m_certificate; }
    const QSslKey &key() const { return m_key; }
    // The certificate a browser or phone is told to trust: the last of the chain (the
    // café's authority), or the certificate itself when it comes alone.
    QSslCertificate authority() const;
    // SHA-256 of the server's certificate, as browsers show it: "AB:CD:...".
    QString fingerprint() const;
    static QString fingerprintOf(const QSslCertificate &certificate);
    // The configuration of a server socket that answers with this certificate.
    QSslConfiguration serverConfiguration() const;

private:
    WebCertificate(QSslCertificate certificate, QSslKey key);

    QSslCertificate m_certificate;
    QSslKey m_key;
    // The authority's certificates behind a café's own, sent along to browsers.
    QList<QSslCertificate> m_chain;
};

} // namespace kuv
