#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kuv {

class ClientChannel;
struct ServerContext;

// How a transfer ended.
enum class TransferOutcome {
    Transferred,    // the usage runs on the target; the source is idle ("OPEN") and locked
    SourceIdle,     // the source has no usage to move: nothing changed
    TargetNotFound, // no station has the target's name: nothing changed
    TargetNotFree,  // the target is in use (or is the source): nothing changed, the status
                    // bar says so
    Failed,         // the rows could not be read or written: nothing changed
};

// The stations a usage can move to: the PCNO of every station without a usage, by PCNO.
// Nothing with *error set when the table cannot be read.
std::optional<QStringList> availableStations(const QSqlDatabase &cafe, QString *error = nullptr);

// Moves a running usage from one station to a free one: the customer changed computers and
// keeps his time. The target gets the usage's START, PAUSEDT and MEMBER as they are and its
// minutes, flags, rate and advance payment as whole numbers, with STATUS "STARTED"; the
// source is cleared with "OPEN" and gives up its advance payment, which the target adds to
// its own. Both rows change in one transaction, so the usage is never
// on both stations or on none. Then the source is sent "LOCK" and the target "START" with the
// remaining minutes, each followed by a one-second wait that keeps the console working. No
// usage record is written: the usage goes on.
class UsageTransfer
{
public:
    // A wait that processes events for the given number of seconds. Tests hand in a shorter
    // one; the console's keeps the console working meanwhile.
    using Wait = std::function<void(double seconds)>;

    static constexpr double WAIT_SECONDS = 1.0;

    UsageTransfer(ServerContext &context, ClientChannel &channel);
    UsageTransfer(ServerContext &context, ClientChannel &channel, Wait wait);

    // Moves the usage of the station with PC key `sourceId` to the station named `targetName`
    // (compared trimmed). The tick is off and "&New Client" and "&Quick Start" are disabled
    // throughout.
    TransferOutcome TransferUsage(qint64 sourceId, const QString &targetName);

private:
    void sendAndWait(const QString &ip, const QByteArray &datagram, const QString &waitLabel);

    ServerContext &m_context;
    ClientChannel &m_channel;
    Wait m_wait;
};

} // namespace kuv
