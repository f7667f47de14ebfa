#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kuv {

class Listeners;

// The request listener's controls on the Administration tab: the server address box
// `TxtServerIP`, "Start Server" and "Stop Server", the state label `lblState` and the
// address label `lblServerIP`, and the web certificate's fingerprints `lblWebCertificate`
// (selectable, to be read out to whoever sets up a phone). Start and stop act on the request
// and file listeners.
class ListenerControls : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void tabEntered() override;
    explicit ListenerControls(Listeners &listeners, QWidget *parent = nullptr);

private:
    void startServer();
    void stopServer();
    // Labels and buttons as the request listener now is.
    void showState();

    Listeners &m_listeners;
    QLineEdit *m_address;
    QPushButton *m_start;
    QPushButton *m_stop;
    QLabel *m_state;
    QLabel *m_serverIp;
    QLabel *m_webCertificate;
};

} // namespace kuv
