#pragma once

// Three stations on 127.0.0.61-63, each with a station program socket (5163) and a station
// updater socket (5167), and a client channel on 127.0.0.1 whose delays (a send's status text,
// End Task) are noted and last only `delayMs`: for the console operations that walk over the
// stations.

#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "support/portoffset.h"
#include "support/stationfixture.h"
#include "support/stationsocket.h"

#include <QSignalSpy>

#include <functional>
#include <memory>
#include <vector>

struct WalkFixture : StationFixture {
    using Received = QList<QList<QByteArray>>;

    static inline const QHostAddress SERVER_ADDRESS{QStringLiteral("127.0.0.1")};
    static inline const QStringList NAMES = {QStringLiteral("PC1"), QStringLiteral("PC2"),
                                             QStringLiteral("PC3")};
    static inline const QStringList ADDRESSES = {QStringLiteral("127.0.0.61"),
                                                 QStringLiteral("127.0.0.62"),
                                                 QStringLiteral("127.0.0.63")};

    // Binds the channel and the stations' sockets; false when a port could not be had.
    bool setUpStations()
    {
        QUdpSocket probe;
        if (!bindAsServerCommandPort(probe, SERVER_ADDRESS))
            return false;
        probe.close();
        channel = std::make_unique<kuv::ClientChannel>(status, [this](double seconds) {
            waited.append(seconds);
            statusDuringWaits.append(status.text());
            if (duringWait)
                duringWait(int(waited.size()));
            return delayMs;
        });
        if (!channel->bind(SERVER_ADDRESS))
            return false;
        QObject::connect(&status, &kuv::StatusText::changed, [this](const QString &text) {
            if (!text.isEmpty())
                statusSeen.append(text);
        });
        channelSender = std::make_unique<kuv::ChannelStationSender>(*channel);
        channelOperations = std::make_unique<kuv::StationOperations>(context, *channelSender);
        for (int i = 0; i < NAMES.size(); ++i)
            ids.append(addStation(NAMES[i], ADDRESSES[i]));
        tick.switchOn();
        return renewStationSockets();
    }

    // Fresh sockets for the next case: nothing received yet.
    bool renewStationSockets()
    {
        programs.clear();
        updaters.clear();
        waited.clear();
        statusDuringWaits.clear();
        statusSeen.clear();
        bool bound = true;
        for (const QString &ip : ADDRESSES) {
            programs.push_back(std::make_unique<StationSocket>(ip));
            updaters.push_back(std::make_unique<StationSocket>(ip, PortId::Updater));
            bound = bound && programs.back()->bound() && updaters.back()->bound();
        }
        return bound;
    }

    // What each station program received. The end marks go out through the channel on its
    // current remote port, so a port left at 5167 shows as a missing mark.
    Received receivedByPrograms()
    {
        for (const QString &ip : ADDRESSES)
            channel->sendDatagram(ip, END_MARK);
        Received out;
        for (auto &program : programs)
            out.append(program->receivedUntilEnd());
        return out;
    }

    Received receivedByUpdaters()
    {
        QUdpSocket marker;
        for (const QString &ip : ADDRESSES)
            marker.writeDatagram(END_MARK, QHostAddress(ip), port(PortId::Updater));
        Received out;
        for (auto &updater : updaters)
            out.append(updater->receivedUntilEnd());
        return out;
    }

    // Until `walk` has finished (false when there is none or it does not finish), with how it
    // ended.
    static bool walkEnds(kuv::StationWalk *walk, kuv::StationWalk::Result *result = nullptr)
    {
        if (!walk)
            return false;
        QSignalSpy finished(walk, &kuv::StationWalk::finished);
        if (!finished.wait(WALK_END_WAIT_MS))
            return false;
        if (result)
            *result = finished.at(0).at(0).value<kuv::StationWalk::Result>();
        return true;
    }

    static constexpr int WALK_END_WAIT_MS = 5000;

    // What the channel's delays were asked for, in seconds, and the status text at each.
    QList<double> waited;
    QStringList statusDuringWaits;
    std::function<void(int waitNumber)> duringWait;
    // Every text the status bar showed, in order (its clearing left out).
    QStringList statusSeen;
    int delayMs = 1;
    std::unique_ptr<kuv::ClientChannel> channel;
    std::unique_ptr<kuv::ChannelStationSender> channelSender;
    std::unique_ptr<kuv::StationOperations> channelOperations;
    QList<qint64> ids;
    std::vector<std::unique_ptr<StationSocket>> programs;
    std::vector<std::unique_ptr<StationSocket>> updaters;
};
