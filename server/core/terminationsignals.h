#pragma once

#include <QObject>

class QSocketNotifier;

namespace kuv {

// Turns SIGINT and SIGTERM into a Qt signal on the event loop, so the program ends through
// its ordinary shut-down instead of being killed mid-write.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested();

private:
    static void handle(int signalNumber);
    QSocketNotifier *m_notifier = nullptr;
    static inline int s_fds[2] = {-1, -1};
};

} // namespace kuv
