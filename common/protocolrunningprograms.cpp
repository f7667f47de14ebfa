/*
 * Writes and reads the datagram listing a station's window titles, holding both directions to the
 * same size limit.
 */
#include "common/protocolrunningprograms.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocollog.h"
#include "common/protocoltext.h"

QByteArray ProtocolRunningPrograms::build() const
{
    QByteArray reply = toWire(Keyword::PROGLISTRUNNING);
    for (const QString &title : titles) {
        const QByteArray field = Keyword::FIELD_SEPARATOR + toWire(title);
        // The field already includes its comma. The first title that does not fit ends the list,
        // even if a later one is shorter.
        if (reply.size() + field.size() > MAX_DATAGRAM_BYTES) {
            qCWarning(lcProtocol) << "running-program list cut to fit one datagram";
            break;
        }
        reply += field;
    }
    return reply;
}

std::optional<ProtocolRunningPrograms> ProtocolRunningPrograms::parse(const QByteArray &datagram)
{
    if (datagram.size() > MAX_DATAGRAM_BYTES)
        return std::nullopt;
    const QString text = fromWire(datagram);
    if (!text.startsWith(Keyword::PROGLISTRUNNING))
        return std::nullopt;
    ProtocolRunningPrograms reply;
    // Drops the keyword's field: "PROGLISTRUNNING,A,B" gives A and B, the bare keyword an empty
    // list.
    reply.titles = splitFields(text).mid(1);
    return reply;
}
