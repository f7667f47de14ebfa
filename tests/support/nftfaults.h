#pragma once

// Network faults for whole-program tests, made with nftables in a table of the test's own
// (`inet kuv_fault_<pid>`): datagrams to or from a loopback address dropped at random, or a
// station's address cut off altogether. Only the addresses a test names are touched. The
// table goes with the object; one left by a test process that died is removed when the next
// one is made.

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <unistd.h>

class NftFaults
{
public:
    NftFaults()
        : m_table(QStringLiteral("kuv_fault_%1").arg(::getpid()))
    {
        m_error = whyUnavailable();
        if (!m_error.isEmpty())
            return;
        removeTablesOfDeadTests();
        run({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), m_table});
        // Dropped as they arrive, so that the sender, as across a real network, learns
        // nothing (a drop on the way out fails the sender's call).
        if (!run({QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"), m_table})
            || !run({QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"), m_table, CHAIN,
                     QStringLiteral("{ type filter hook input priority 0; policy accept; }")}))
            m_error = QStringLiteral("nft cannot make the table %1: %2").arg(m_table, m_lastOutput.trimmed());
        else
            m_made = true;
    }

    ~NftFaults()
    {
        if (m_made)
            run({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), m_table});
    }

    NftFaults(const NftFaults &) = delete;
    NftFaults &operator=(const NftFaults &) = delete;

    // Why no fault can be made here (nft missing, not root, refused); empty when they can.
    QString unavailable() const { return m_error; }
    QString table() const { return m_table; }

    // `percent` of the UDP datagrams from `from` (null: any) to `to`:`port` are dropped.
    bool dropShare(const QHostAddress &from, const QHostAddress &to, quint16 port, int percent)
    {
        QString match;
        if (!from.isNull())
            match += QStringLiteral("ip saddr %1 ").arg(from.toString());
        match += QStringLiteral("ip daddr %1 udp dport %2").arg(to.toString()).arg(port);
        return addRule(match + QStringLiteral(" numgen random mod 100 < %1 drop").arg(percent));
    }

    // Nothing reaches `address` or leaves it, whatever the protocol.
    bool cutOff(const QHostAddress &address)
    {
        return addRule(QStringLiteral("ip saddr %1 drop").arg(address.toString()))
            && addRule(QStringLiteral("ip daddr %1 drop").arg(address.toString()));
    }

    // Every fault ends.
    bool clear()
    {
        return m_made && run({QStringLiteral("flush"), QStringLiteral("chain"), QStringLiteral("inet"), m_table, CHAIN});
    }

    // The rules in force, for a failure's message.
    QString rules()
    {
        run({QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), m_table});
        return m_lastOutput;
    }

private:
    static inline const QString CHAIN = QStringLiteral("faults");

    static QString nftProgram()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("nft"));
        if (!found.isEmpty())
            return found;
        return QStandardPaths::findExecutable(QStringLiteral("nft"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }

    static QString whyUnavailable()
    {
        if (nftProgram().isEmpty())
            return QStringLiteral("nft is not installed (Debian package nftables)");
        if (::geteuid() != 0)
            return QStringLiteral("nftables rules need root");
        return {};
    }

    bool addRule(const QString &rule)
    {
        if (!m_made)
            return false;
        QStringList args{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), m_table, CHAIN};
        args += rule.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return run(args);
    }

    // Tables of test processes that are gone: a test killed before its clean-up.
    void removeTablesOfDeadTests()
    {
        if (!run({QStringLiteral("list"), QStringLiteral("tables")}))
            return;
        static const QRegularExpression left(QStringLiteral("^table inet (kuv_fault_(\\d+))$"),
                                             QRegularExpression::MultilineOption);
        const QString listing = m_lastOutput;
        for (auto it = left.globalMatch(listing); it.hasNext();) {
            const auto match = it.next();
            const pid_t pid = pid_t(match.captured(2).toLongLong());
            if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
                run({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), match.captured(1)});
        }
    }

    bool run(const QStringList &args)
    {
        QProcess nft;
        nft.setProcessChannelMode(QProcess::MergedChannels);
        nft.start(nftProgram(), args);
        if (!nft.waitForFinished(10000)) {
            m_lastOutput = QStringLiteral("nft did not finish");
            return false;
        }
        m_lastOutput = QString::fromLocal8Bit(nft.readAll());
        return nft.exitStatus() == QProcess::NormalExit && nft.exitCode() == 0;
    }

    QString m_table;
    QString m_error;
    QString m_lastOutput;
    bool m_made = false;
};
