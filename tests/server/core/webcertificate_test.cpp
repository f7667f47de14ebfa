// The web console's certificate: a café's own is made for the names and addresses given,
// kept in the program folder (the key for its owner alone) and read back the same; a
// certificate the café put there itself is used as it is; broken files are reported, never
// replaced.

#include "server/core/webcertificate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// A fixed moment in UTC, handed to every call, so the validity dates do not depend on the
// machine's clock or time zone.
const QDateTime NOW = QDateTime::fromString(u"2027-01-04T22:00:00Z"_s, Qt::ISODate);

// Reports the error text if making fails, so that the tests can go straight on with the
// certificate. The value is moved out, which leaves the local result spent.
WebCertificate madeFor(const QStringList &names, const QList<QHostAddress> &addresses)
{
    Result<WebCertificate> made = WebCertificate::make(names, addresses, NOW);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    return std::move(made).value();
}

// A short write counts as a failure too. The file is closed when the object goes out of scope, so
// its content can be read as soon as this returns.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Looks at the certificate as a browser would: the names it covers, who issued it and how long it
// lasts.
TEST(WebCertificateTest, NamesTheServerAndLastsWhatBrowsersAccept)
{
    const WebCertificate certificate =
        madeFor({u"cafe-server"_s, u"kuv.lan"_s}, {QHostAddress(u"10.0.0.1"_s), QHostAddress(u"::1"_s)});
    const auto names = certificate.certificate().subjectAlternativeNames();
    QStringList dnsNames = names.values(QSsl::DnsEntry);
    // The names come out of a multimap, whose order for equal keys need not be the order in which
    // they were given.
    dnsNames.sort();
    EXPECT_EQ(dnsNames, (QStringList{u"cafe-server"_s, u"kuv.lan"_s}));
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(u"10.0.0.1"_s));
    // Issued by the café's own authority, which is what a phone is told to trust.
    EXPECT_FALSE(certificate.certificate().isSelfSigned());
    EXPECT_TRUE(certificate.authority().isSelfSigned());
    EXPECT_EQ(certificate.certificate().issuerInfo(QSslCertificate::CommonName),
              certificate.authority().subjectInfo(QSslCertificate::CommonName));
    // It must already be valid at the moment it is made, and the next two lines put its end more
    // than 365 days and at most VALID_DAYS ahead.
    EXPECT_LE(certificate.certificate().effectiveDate(), NOW);
    EXPECT_LE(certificate.certificate().expiryDate(), NOW.addDays(WebCertificate::VALID_DAYS));
    EXPECT_GT(certificate.certificate().expiryDate(), NOW.addDays(365));
    EXPECT_FALSE(certificate.key().isNull());
}

TEST(WebCertificateTest, EachCafeGetsItsOwn)
{
    // Same name and same moment for both, so any difference must come from the making itself. A
    // shared key would let one café's server pass for another's.
    const WebCertificate first = madeFor({u"kuv"_s}, {});
    const WebCertificate second = madeFor({u"kuv"_s}, {});
    EXPECT_NE(first.fingerprint(), second.fingerprint());
    EXPECT_NE(first.key().toPem(), second.key().toPem());
    EXPECT_NE(first.certificate().serialNumber(), second.certificate().serialNumber());
    // As browsers show it: 32 bytes, in upper-case pairs.
    EXPECT_EQ(first.fingerprint().size(), 32 * 3 - 1);
    EXPECT_EQ(first.fingerprint(), first.fingerprint().toUpper());
}

TEST(WebCertificateTest, MadeOnceThenReadBackFromTheProgramFolder)
{
    QTemporaryDir folder;
    bool made = false;
    // The first call finds an empty folder, makes the files and says so through the flag.
    Result<WebCertificate> first = WebCertificate::ensureIn(folder.path(), NOW, &made);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_TRUE(made);
    const QFile::Permissions keyPermissions =
        QFile::permissions(QDir(folder.path()).filePath(WebCertificate::KEY_FILE));
    // Only the group and other bits are compared, so the owner's own rights may be whatever the
    // platform reports.
    EXPECT_EQ(keyPermissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // The flag is still true from the first call, so finding it false afterwards proves that this
    // call reset it.
    Result<WebCertificate> again = WebCertificate::ensureIn(folder.path(), NOW, &made);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_FALSE(made);
    EXPECT_EQ(again->fingerprint(), first->fingerprint());
    EXPECT_EQ(again->key().toPem(), first->key().toPem());
}

TEST(WebCertificateTest, ACafesOwnCertificateAndChainAreUsedAsTheyAre)
{
    QTemporaryDir folder;
    const WebCertificate own = madeFor({u"kuv.example"_s}, {});
    const WebCertificate authority = madeFor({u"authority"_s}, {});
    const QDir dir(folder.path());
    // The server's own certificate goes first and the authority after it in the same PEM file; the
    // chain checked at the end has to keep that order.
    ASSERT_TRUE(writeFile(dir.filePath(WebCertificate::CERTIFICATE_FILE),
                          own.certificate().toPem() + authority.certificate().toPem()));
    ASSERT_TRUE(writeFile(dir.filePath(WebCertificate::KEY_FILE), own.key().toPem()));

    // Starts out true, the opposite of what is expected, so the check cannot pass merely because
    // the flag was left alone.
    bool made = true;
    Result<WebCertificate> used = WebCertificate::ensureIn(folder.path(), NOW, &made);
    ASSERT_TRUE(used.ok()) << used.error().toStdString();
    EXPECT_FALSE(made);
    EXPECT_EQ(used->fingerprint(), own.fingerprint());
    EXPECT_EQ(used->serverConfiguration().localCertificateChain(),
              (QList<QSslCertificate>{own.certificate(), authority.certificate()}));
}

TEST(WebCertificateTest, BrokenFilesAreReportedNotReplaced)
{
    const WebCertificate own = madeFor({u"kuv"_s}, {});
    // Made for the same name, so in the last row nothing but the key fails to match.
    const WebCertificate other = madeFor({u"kuv"_s}, {});
    struct Case {
        const char *what;
        QByteArray certificate; // empty: no file
        QByteArray key;
    };
    // The first two rows leave out one file of the pair, the next two hold text that is no PEM,
    // and the last pairs two sound files that do not belong together. Half a pair counts as broken
    // and not as a reason to make a new one.
    const Case cases[] = {
        {"a key without its certificate", {}, own.key().toPem()},
        {"a certificate without its key", own.certificate().toPem(), {}},
        {"no certificate in the file", "not a certificate", own.key().toPem()},
        {"no key in the file", own.certificate().toPem(), "not a key"},
        {"the key of another certificate", own.certificate().toPem(), other.key().toPem()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so no file from an earlier row can complete the pair.
        QTemporaryDir folder;
        const QDir dir(folder.path());
        if (!c.certificate.isEmpty())
            ASSERT_TRUE(writeFile(dir.filePath(WebCertificate::CERTIFICATE_FILE), c.certificate));
        if (!c.key.isEmpty())
            ASSERT_TRUE(writeFile(dir.filePath(WebCertificate::KEY_FILE), c.key));
        bool made = true;
        const Result<WebCertificate> used = WebCertificate::ensureIn(folder.path(), NOW, &made);
        EXPECT_FALSE(used.ok());
        EXPECT_FALSE(made);
        QFile certificate(dir.filePath(WebCertificate::CERTIFICATE_FILE));
        // In the first row no certificate was written and none may have appeared; in the others
        // the file must still be there.
        EXPECT_EQ(certificate.exists(), !c.certificate.isEmpty());
    }
}

} // namespace
