#include "server/console/frmlogin.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace kuv {

namespace {

const QString REFUSED_TEXT = QStringLiteral("Wrong user name or password. Type them again.");

} // namespace

frmlogin::frmlogin(AdminLogin &login, QWidget *parent)
    : QMainWindow(parent)
    , m_login(login)
{
    setObjectName(QStringLiteral("frmlogin"));
    setCentralWidget(buildForm());
    buildMenu();
}

QWidget *frmlogin::buildForm()
{
    auto *form = new QWidget(this);

    auto *picture = new QLabel(form);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    m_lblOwner = new QLabel(form);
    m_lblOwner->setObjectName(QStringLiteral("lblOwner"));

    m_txtUserName = new QLineEdit(form);
    m_txtUserName->setObjectName(QStringLiteral("txtUserName"));
    m_txtPassword = new QLineEdit(form);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    connect(m_txtPassword, &QLineEdit::returnPressed, this, &frmlogin::login);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Username :"), m_txtUserName);
    fields->addRow(QStringLiteral("Password :"), m_txtPassword);

    m_cmdLogin = new QPushButton(QStringLiteral("&Login"), form);
    m_cmdLogin->setObjectName(QStringLiteral("cmdLogin"));
    connect(m_cmdLogin, &QPushButton::clicked, this, &frmlogin::login);
    auto *cmdExit = new QPushButton(QStringLiteral("&Shutdown"), form);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdExit, &QPushButton::clicked, this, &frmlogin::shutdownRequested);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdLogin);
    buttons->addWidget(cmdExit);

    m_lblRefused = new QLabel(form);
    m_lblRefused->setObjectName(QStringLiteral("lblLoginRefused"));
    m_lblRefused->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_lblRefused->setWordWrap(true);
    m_lblRefused->hide();
    connect(m_txtPassword, &QLineEdit::textEdited, m_lblRefused, &QWidget::hide);

    auto *column = new QVBoxLayout;
    column->addWidget(m_lblOwner);
    column->addLayout(fields);
    column->addWidget(m_lblRefused);
    column->addLayout(buttons);

    auto *layout = new QHBoxLayout(form);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column);
    return form;
}

void frmlogin::buildMenu()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("mnuFileMenu"));

    auto *openWindowAction = new QAction(QStringLiteral("Open Window"), this);
    openWindowAction->setObjectName(QStringLiteral("mnuOpenWindow"));
    connect(openWindowAction, &QAction::triggered, this, &frmlogin::openWindow);

    auto *shutdownAction = new QAction(QStringLiteral("Shutdown Server"), this);
    shutdownAction->setObjectName(QStringLiteral("mnuShutdown"));
    // The icon is taken away before the signal goes out, since a receiver may end the program
    // during the emit.
    connect(shutdownAction, &QAction::triggered, this, [this] {
        removeTrayIcon();
        Q_EMIT shutdownRequested();
    });

    m_fileMenu->addAction(openWindowAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(shutdownAction);
}

void frmlogin::setOwnerCaption(const QString &owner)
{
    m_lblOwner->setText(owner);
}

void frmlogin::setUserName(const QString &userName)
{
    m_txtUserName->setText(userName);
}

QString frmlogin::userName() const
{
    return m_txtUserName->text();
}

void frmlogin::login()
{
    // One attempt at a time: its password is being checked off the event loop.
    if (!m_cmdLogin->isEnabled())
        return;
    // The disabled button is also the flag for an attempt in progress. The check above needs it
    // because Return in the password box still reaches login() while the button is off.
    m_cmdLogin->setEnabled(false);
    m_login.attemptOffTheEventLoop(m_txtUserName->text(), m_txtPassword->text(), this,
                                   [this](const LoginResult &result) { attempted(result); });
}

void frmlogin::attempted(const LoginResult &result)
{
    if (result.matched()) {
        m_txtPassword->clear();
        m_lblRefused->hide();
        hide();
    } else {
        // Said where the operator looks, so that he types again rather than waits.
        m_lblRefused->setText(result.error.isEmpty() ? REFUSED_TEXT
                                                     : QStringLiteral("The login could not be checked: ") + result.error);
        m_lblRefused->show();
        m_txtPassword->setFocus();
        m_txtPassword->selectAll();
    }
    m_cmdLogin->setEnabled(true);
    Q_EMIT loginAttempted(result);
    if (result.matched())
        Q_EMIT loginSucceeded(result.userName, result.rights);
}

void frmlogin::trayiconme()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        openWindow();
        return;
    }
    showTrayIcon();
    hide();
}

void frmlogin::openWindow()
{
    removeTrayIcon();
    // showNormal() also brings the window back from a minimised state, which show() would keep.
    showNormal();
    raise();
    activateWindow();
}

bool frmlogin::trayIconShown() const
{
    // False as well before the icon has first been created.
    return m_tray && m_tray->isVisible();
}

void frmlogin::showTrayIcon()
{
    // Created on first use and then kept, so the double-click connection is made once however
    // often the icon is shown and hidden.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setIcon(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                              : windowIcon());
        m_tray->setToolTip(TRAY_TIP);
        // The tray icon does not take ownership of the menu; it stays with the menu bar.
        m_tray->setContextMenu(m_fileMenu);
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick)
                        openWindow();
                });
    }
    m_tray->show();
}

void frmlogin::removeTrayIcon()
{
    // Hidden and not deleted, so showTrayIcon() can use it again. Before the first showing there
    // is nothing to hide.
    if (m_tray)
        m_tray->hide();
}

void frmlogin::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT shutdownRequested();
}

} // namespace kuv
