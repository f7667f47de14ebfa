/*
 * Lets the operator start and stop the listeners and see their state. The buttons pass the request
 * on to Listeners and change nothing on screen themselves. Its stateChanged signal leads to
 * showState, which sets labels and buttons from what the listeners report, so a change made
 * elsewhere shows here too.
 */
#include "server/console/listenercontrols.h"

#include "server/comms/server/listeners.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kuv {

namespace {

// Returns the widget it was given, so creating and naming fit into one member initializer.
template<typename Widget>
Widget *named(Widget *widget, const char *objectName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

} // namespace

ListenerControls::ListenerControls(Listeners &listeners, QWidget *parent)
    : QWidget(parent)
    , m_listeners(listeners)
    , m_address(named(new QLineEdit(this), "TxtServerIP"))
    , m_start(named(new QPushButton(QStringLiteral("Start Server"), this), "cmdStartServer"))
    , m_stop(named(new QPushButton(QStringLiteral("Stop Server"), this), "cmdStopServer"))
    , m_state(named(new QLabel(this), "lblState"))
    , m_serverIp(named(new QLabel(this), "lblServerIP"))
    , m_webCertificate(named(new QLabel(this), "lblWebCertificate"))
{
    setObjectName(QStringLiteral("ListenerControls"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_address, 0, 0);
    layout->addWidget(m_start, 0, 1);
    layout->addWidget(m_stop, 0, 2);
    layout->addWidget(m_state, 1, 0);
    layout->addWidget(m_serverIp, 1, 1, 1, 2);
    layout->addWidget(m_webCertificate, 2, 0, 1, 3);
    m_webCertificate->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->setColumnStretch(0, 1);

    // The box starts with the address setting; tabEntered later replaces it with the address the
    // request listener reports.
    m_address->setText(m_listeners.serverAddressSetting());
    connect(m_start, &QPushButton::clicked, this, &ListenerControls::startServer);
    connect(m_stop, &QPushButton::clicked, this, &ListenerControls::stopServer);
    connect(&m_listeners, &Listeners::stateChanged, this, &ListenerControls::showState);
    // The signal tells of later changes, so the present state has to be shown once by hand.
    showState();
}

void ListenerControls::startServer()
{
    m_listeners.startServing(m_address->text());
}

void ListenerControls::stopServer()
{
    m_listeners.stopServing();
}

void ListenerControls::showState()
{
    m_state->setText(m_listeners.stateText());
    m_serverIp->setText(m_listeners.addressText());
    m_webCertificate->setText(m_listeners.webCertificateText());
    // A listener that says RUNNING although its start failed counts as stopped here. Start and the
    // address box then stay usable, so the operator can correct the address and try again.
    const bool running = m_listeners.request().State() == Server::RUNNING
                         && !m_listeners.requestStartFailed();
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_address->setEnabled(!running);
}

void ListenerControls::tabEntered()
{
    // Text typed but not yet used for a start is overwritten when the tab is entered.
    m_address->setText(m_listeners.request().ServerIP());
}

} // namespace kuv
