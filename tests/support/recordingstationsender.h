#pragma once

// Stands in for the command socket: remembers every command the station operations send,
// with what the console showed at that moment.

#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "server/stations/stationcommandsender.h"

#include <QList>
#include <QSet>

class RecordingStationSender : public kuv::StationCommandSender
{
public:
    struct Sent {
        QString ip;
        QByteArray datagram;
        QString statusText;   // the status bar during the send
        bool tickOn = false;  // whether the tick could have fired during the send
        bool buttonsEnabled = false;
    };

    RecordingStationSender(const kuv::StatusText &status, const kuv::TickTimer &tick)
        : m_status(status)
        , m_tick(tick)
    {
    }

    bool SendCommand(const QString &ip, const QByteArray &datagram) override
    {
        sent.append({ip, datagram, m_status.text(), m_tick.isOn(), buttonsEnabled});
        return true;
    }
    void setStationButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
    bool takesResume(const QString &ip) const override { return reportingStations.contains(ip.trimmed()); }

    QList<QByteArray> datagrams() const
    {
        QList<QByteArray> out;
        for (const Sent &s : sent)
            out.append(s.datagram);
        return out;
    }

    QList<Sent> sent;
    bool buttonsEnabled = true;
    // The stations that report their state (and so know RESUME).
    QSet<QString> reportingStations;

private:
    const kuv::StatusText &m_status;
    const kuv::TickTimer &m_tick;
};
