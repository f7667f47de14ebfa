#pragma once

// A hostile flood of connections to one listener, on a thread of its own so that it keeps up
// its pressure while the test waits on its own exchanges: from each of `addresses`,
// `perAddress` connections that write `payload` (a half-sent request, unfinished headers, or
// nothing) and then hold still; a connection the server closes is opened again at once.

#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class ConnectionFlood
{
public:
    struct Target {
        QHostAddress server;
        quint16 port = 0;
        QList<QHostAddress> addresses;
        int perAddress = 8;
        QByteArray payload;
    };

    explicit ConnectionFlood(Target target)
        : m_target(std::move(target))
    {
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(m_worker, [this] {
            for (const QHostAddress &from : m_target.addresses) {
                for (int i = 0; i < m_target.perAddress; ++i)
                    open(from);
            }
        });
    }

    ~ConnectionFlood() { stop(); }

    // Every connection closed; the flood is over.
    void stop()
    {
        if (!m_thread.isRunning())
            return;
        m_stopping = true;
        QMetaObject::invokeMethod(m_worker, [this] {
            const auto sockets = m_worker->findChildren<QTcpSocket *>();
            for (QTcpSocket *socket : sockets) {
                socket->disconnect();
                socket->abort();
                delete socket;
            }
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // Connections the server accepted (each one that came up), and those it closed.
    int connected() const { return m_connected; }
    int closedByServer() const { return m_closed; }

private:
    static constexpr int REOPEN_MS = 20;

    void open(const QHostAddress &from)
    {
        if (m_stopping)
            return;
        auto *socket = new QTcpSocket(m_worker);
        socket->bind(from, 0);
        QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] {
            ++m_connected;
            if (!m_target.payload.isEmpty())
                socket->write(m_target.payload);
        });
        const auto reopen = [this, socket, from] {
            if (socket->property("gone").toBool())
                return;
            socket->setProperty("gone", true);
            ++m_closed;
            socket->deleteLater();
            // A little breath between attempts keeps the shared test machine usable.
            QTimer::singleShot(REOPEN_MS, m_worker, [this, from] { open(from); });
        };
        QObject::connect(socket, &QTcpSocket::disconnected, socket, reopen);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, reopen);
        socket->connectToHost(m_target.server, m_target.port);
    }

    Target m_target;
    QThread m_thread;
    QObject *m_worker = nullptr;
    std::atomic_bool m_stopping = false;
    std::atomic_int m_connected = 0;
    std::atomic_int m_closed = 0;
};
