#pragma once

// A station's program as tests see it: a UDP socket on 127.0.0.x that keeps every datagram
// the server sends it.

#include "common/ports.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QString>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

// What stations send to mark the end of a test's traffic: everything sent before it has
// arrived once it has (datagrams on the loopback keep their order).
inline const QByteArray END_MARK = "END-OF-TEST";

// A station's program: its command socket, keeping every datagram it receives.
class StationSocket
{
public:
    StationSocket(const QString &ip, PortId listensOn = PortId::ClientCommand)
        : m_ip(ip)
    {
        m_bound = m_socket.bind(QHostAddress(ip), port(listensOn));
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams())
                m_received.append(m_socket.receiveDatagram().data());
        });
    }

    bool bound() const { return m_bound; }
    QString ip() const { return m_ip; }
    QUdpSocket &socket() { return m_socket; }

    // What arrived before the end mark, once the mark is in.
    QList<QByteArray> receivedUntilEnd()
    {
        if (!QTest::qWaitFor([this] { return m_received.contains(END_MARK); }, 5000))
            ADD_FAILURE() << "the end mark never reached " << m_ip.toStdString();
        return m_received.mid(0, m_received.indexOf(END_MARK));
    }

private:
    QString m_ip;
    QUdpSocket m_socket;
    bool m_bound = false;
    QList<QByteArray> m_received;
};
