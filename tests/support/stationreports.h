#pragma once

// The station program's state reports reach the server's command port every 15 s and on
// every change of the station, whatever else a test waits for there; these read past them.

#include "common/protocolkeywords.h"
#include "common/protocoltext.h"
#include "common/signedmessage.h"
#include "support/programprocess.h"

#include <QByteArray>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <optional>

inline bool isStateReport(const QByteArray &datagram)
{
    const QByteArray text =
        SignedMessage::isSigned(datagram) ? datagram.mid(datagram.indexOf('\n') + 1) : datagram;
    return text.startsWith(keywordBytes(Keyword::STATE));
}

// The next datagram on `socket` that is not a state report, within `timeoutMs`; the reports
// before it are dropped.
inline std::optional<QByteArray> nextStationAnswer(QUdpSocket &socket, int timeoutMs)
{
    std::optional<QByteArray> answer;
    ProgramProcess::waitUntil(
        [&] {
            while (!answer && socket.hasPendingDatagrams()) {
                QByteArray data = socket.receiveDatagram().data();
                if (!isStateReport(data))
                    answer = std::move(data);
            }
            return answer.has_value();
        },
        timeoutMs);
    return answer;
}
