/*
 * Builds the command bytes that open, resume or lock a station, without sending them; usageCommand
 * chooses between the resume and start builders.
 */
#include "server/stations/usagecommand.h"

#include "common/protocolcommand.h"
#include "common/protocolresume.h"

namespace kuv {

QByteArray startCommand(qint64 minutes)
{
    return ProtocolCommand{ProtocolCommand::Id::Start, QString::number(minutes)}.build();
}

QByteArray lockCommand()
{
    return ProtocolCommand{ProtocolCommand::Id::Lock, QString()}.build();
}

QByteArray resumeCommand(const PcRow &usage, qint64 minutes)
{
    // An anonymous usage passes an empty name, whatever its MEMBER holds.
    return ProtocolResume{minutes, usage.memberUsage() ? usage.member.trimmed() : QString()}.build();
}

QByteArray usageCommand(const PcRow &usage, qint64 minutes, bool stationTakesResume)
{
    // An anonymous usage gets START even where RESUME is taken, as it has no member to name.
    if (usage.memberUsage() && stationTakesResume)
        return resumeCommand(usage, minutes);
    return startCommand(minutes);
}

} // namespace kuv
