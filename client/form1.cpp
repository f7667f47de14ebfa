#include "form1.h"

#include "client/countermessageswindow.h"
#include "client/shell/stationshell.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

// The screen is measured in twips on the café's original station (15 to a pixel); the
// animation's margins keep their sizes in twips.
constexpr int TWIPS_PER_PIXEL = 15;
constexpr int ANIMATION_MARGIN = 300 / TWIPS_PER_PIXEL;
constexpr int ANIMATION_LEFT = 100 / TWIPS_PER_PIXEL;

// The login frame keeps fixed distances from the right edge of the window and stands in
// the middle of its height.
constexpr int FRAME_RIGHT_MARGIN = 56;
constexpr int FRAME_WIDTH = 440;
constexpr int FRAME_PADDING = 28;
constexpr int CAPTION_WIDTH = 170;
constexpr int COLUMN_GAP = 12;
constexpr int ROW_TOP = 76;
constexpr int ROW_PITCH = 42;
constexpr int ROW_HEIGHT = 32;
constexpr int BUTTON_GAP = 8;
constexpr int SECTION_GAP = 14;
constexpr int FRAME_BOTTOM_PADDING = 18;
constexpr int ROW_COUNT = 9;
constexpr int TOP_LINE_WIDTH = 4;
constexpr int EDGE_LINE_WIDTH = 1;
constexpr int WARNING_TOP = 36;
constexpr int WARNING_HEIGHT = 44;
constexpr int CORNER_MARGIN = 8;

const auto TRAY_TIP = u"ZOP Client "_s;
const auto WINDOW_TITLE = u"ZOP Client"_s;

const auto STYLE_SHEET = uR"(
QWidget#Form1 { background: #0b1a2e; }
QLabel { color: #e6edf6; font-family: Arial; font-size: 11pt; background: transparent; }
QLabel[role="caption"] { color: #b9c7da; }
QLabel[role="value"] { color: #ffffff; font-weight: bold; }
QLabel#lblSoftwareName { color: #f1c75b; font-family: "Times New Roman"; font-size: 19pt; }
QLabel#Label10 { color: #ff5a4f; font-family: "Times New Roman"; font-size: 18pt;
                 font-weight: bold; }
QFrame#Shape1 { background: rgba(6, 14, 28, 205); border: none; }
QFrame#LineT { background: #f1c75b; }
QFrame#LineB, QFrame#LineL, QFrame#LineR { background: rgba(241, 199, 91, 150); }
QLineEdit { font-family: Arial; font-size: 11pt; color: #10203a; background: #f4f7fb;
            border: 1px solid #7f93ad; border-radius: 3px; padding: 2px 6px; }
QLineEdit:focus { border: 1px solid #f1c75b; }
QPushButton { font-family: Arial; font-size: 10pt; font-weight: bold; color: #ffffff;
              border: 1px solid #0e3763; border-radius: 4px;
              background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b82c9, stop:1 #1d5593); }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4d95dc, stop:1 #2466ab); }
QPushButton:disabled { color: #9fb0c4; background: #34475e; border-color: #2a3a4e; }
QPushButton#cmdShutdown, QPushButton#cmdRestart {
              border-color: #5a1c1c;
              background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b5483f, stop:1 #80241f); }
)"_s;

} // namespace

Form1::Form1(StationShell &shell, QWidget *parent)
    : QWidget(parent)
    , m_shell(shell)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(WINDOW_TITLE);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(STYLE_SHEET);

    m_image1 = label("Image1", QString());
    m_image1->setScaledContents(true);
    m_shockwaveFlash1 = label("ShockwaveFlash1", QString());
    m_shockwaveFlash1->setScaledContents(true);
    m_shockwaveFlash1->hide();

    m_shape1 = new QFrame(this);
    m_shape1->setObjectName(u"Shape1"_s);
    for (const char *name : {"LineT", "LineB", "LineL", "LineR"})
        m_lines += line(name);

    m_lblSoftwareName = label("lblSoftwareName", u"Kuvalon Version"_s);
    m_label10 = label("Label10", QString());
    m_label10->setAlignment(Qt::AlignCenter);

    m_label1 = label("Label1", u"Client IP :"_s);
    m_lblLocalHost = label("lblLocalHost", QString());
    m_label9 = label("Label9", u"Server IP :"_s);
    m_txtServerIp = textBox("txtServerIp");
    m_label6 = label("Label6", u"Member Userame :"_s);
    m_txtUsername = textBox("txtUsername");
    m_label8 = label("Label8", u"Member Password :"_s);
    m_txtPassword = textBox("txtPassword");
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_cmdLogin = button("cmdLogin", u"Login"_s);
    m_cmdRestart = button("cmdRestart", u"Restart"_s);
    m_cmdShutdown = button("cmdShutdown", u"Shutdown"_s);
    m_lblRequest = label("lblRequest", u"Request Minutes :"_s);
    m_txtRequest = textBox("txtRequest");
    m_cmdRequest = button("cmdRequest", u"Send Request"_s);
    m_label5 = label("Label5", u"Minutes Set :"_s);
    m_label4 = label("Label4", QString());
    m_label3 = label("Label3", u"Minutes Used :"_s);
    m_lblMinutesPass = label("lblMinutesPass", QString());
    m_label2 = label("Label2", u"Last Login Time :"_s);
    m_lblTimeStarted = label("lblTimeStarted", QString());

    for (QLabel *caption : {m_label1, m_label9, m_label6, m_label8, m_lblRequest, m_label5,
                            m_label3, m_label2}) {
        caption->setProperty("role", u"caption"_s);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (QLabel *value : {m_lblLocalHost, m_label4, m_lblMinutesPass, m_lblTimeStarted})
        value->setProperty("role", u"value"_s);

    connect(m_cmdLogin, &QPushButton::clicked, this, &Form1::loginClicked);
    connect(m_cmdRequest, &QPushButton::clicked, this, &Form1::requestClicked);
    connect(m_cmdRestart, &QPushButton::clicked, this, &Form1::restartClicked);
    connect(m_cmdShutdown, &QPushButton::clicked, this, &Form1::shutdownClicked);
    buildTrayIcon();
}

Form1::~Form1() = default;

QLabel *Form1::label(const char *name, const QString &text)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit *Form1::textBox(const char *name)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    // A menu of our own would take the keyboard away from the locked screen.
    box->setContextMenuPolicy(Qt::NoContextMenu);
    return box;
}

QPushButton *Form1::button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QFrame *Form1::line(const char *name)
{
    auto *l = new QFrame(this);
    l->setObjectName(QLatin1String(name));
    return l;
}

void Form1::buildTrayIcon()
{
    m_mnuFileMenu = new QMenu(u"File"_s, this);
    m_mnuFileMenu->setObjectName(u"mnuFileMenu"_s);
    m_mnuFileMenu->addSeparator()->setObjectName(u"mnuS1"_s);
    m_mnuLogout = m_mnuFileMenu->addAction(u"Member Logout"_s);
    m_mnuLogout->setObjectName(u"mnuLogout"_s);
    m_mnuFileMenu->addSeparator()->setObjectName(u"mnuS2"_s);
    connect(m_mnuLogout, &QAction::triggered, this, &Form1::memberLogoutTriggered);

    m_picture1 = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setToolTip(TRAY_TIP);
    m_picture1->setContextMenu(m_mnuFileMenu);
    setMemberLogoutOffered(false);
}

QString Form1::memberUserName() const
{
    return m_txtUsername->text();
}

QString Form1::memberPassword() const
{
    return m_txtPassword->text();
}

QString Form1::serverAddressText() const
{
    return m_txtServerIp->text();
}

QString Form1::requestText() const
{
    return m_txtRequest->text();
}

void Form1::applyStyle(WindowStyle style)
{
    if (m_styled && style == m_style)
        return;
    // Changing the flags makes the window anew: the old one is let go first, so that its
    // unmapping is not taken for another program's doing.
    if (m_styled)
        m_shell.releaseScreen(windowHandle());
    m_style = style;
    m_styled = true;
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    // Covering the screen is the shell's work: no window manager may place, decorate or
    // stack this window.
    if (style == WindowStyle::CoverScreen)
        flags |= Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
    setWindowFlags(flags);
}

void Form1::showWindow(WindowStyle style)
{
    applyStyle(style);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (style == WindowStyle::CoverScreen) {
        if (screen)
            setGeometry(screen->geometry());
        show();
        m_shell.coverScreen(windowHandle());
        holdCounterMessages();
    } else {
        if (screen)
            setGeometry(screen->availableGeometry());
        showMaximized();
    }
    makeTopmost();
    activateWindow();
}

void Form1::hideWindow()
{
    releaseCounterMessages();
    m_shell.releaseScreen(windowHandle());
    hide();
}

void Form1::makeTopmost()
{
    // Stacking is the shell's work; the window's own hint keeps it on top elsewhere.
    if (isVisible())
        m_shell.raiseToTop(windowHandle());
}

bool Form1::loadBackground(const QString &path)
{
    QPixmap picture;
    if (!picture.load(path))
        return false;
    m_image1->setPixmap(picture);
    return true;
}

void Form1::playAnimation(const QString &path)
{
    auto movie = std::make_unique<QMovie>(path);
    if (!movie->isValid())
        return;
    delete m_movie;
    m_movie = movie.release();
    m_movie->setParent(this);
    m_shockwaveFlash1->setMovie(m_movie);
    m_shockwaveFlash1->show();
    m_movie->start();
    placeAnimation();
}

void Form1::setLoginControls(StationActions::LoginControls visibility)
{
    const bool visible = visibility == StationActions::LoginControls::Shown;
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_cmdLogin, m_cmdShutdown, m_cmdRestart, m_txtUsername, m_txtServerIp,
             m_txtPassword, m_label1, m_label6, m_label8, m_label9})
        w->setVisible(visible);
    if (visible && isVisible())
        m_txtUsername->setFocus();
}

void Form1::setVersionLine(const QString &text)
{
    m_lblSoftwareName->setText(text);
}

void Form1::setWarning(const QString &text)
{
    m_label10->setText(text);
}

void Form1::setLocalAddress(const QString &text)
{
    m_lblLocalHost->setText(text);
}

void Form1::setServerAddress(const QString &text)
{
    if (!m_txtServerIp->isReadOnly())
        m_txtServerIp->setText(text);
}

void Form1::fixServerAddress(const QString &text)
{
    m_txtServerIp->setText(text);
    m_txtServerIp->setReadOnly(true);
}

void Form1::setRequestEnabled(bool enabled)
{
    m_cmdRequest->setEnabled(enabled);
}

void Form1::setRequestLabel(const QString &text)
{
    m_lblRequest->setText(text);
}

void Form1::setMinutesSet(const QString &text)
{
    m_label4->setText(text);
}

void Form1::setMinutesUsed(const QString &text)
{
    m_lblMinutesPass->setText(text);
}

void Form1::setTimeStarted(const QString &text)
{
    m_lblTimeStarted->setText(text);
}

void Form1::clearMemberUserName()
{
    m_txtUsername->clear();
}

void Form1::setMemberUserName(const QString &text)
{
    m_txtUsername->setText(text);
}

void Form1::addTrayIcon()
{
    m_picture1->show();
    m_trayShown = true;
    followLogoutCorner();
}

void Form1::removeTrayIcon()
{
    m_picture1->hide();
    m_trayShown = false;
    followLogoutCorner();
}

void Form1::setMemberLogoutOffered(bool offered)
{
    // A walk-in has no member to log out: the item is neither shown nor triggered.
    m_logoutOffered = offered;
    m_mnuLogout->setVisible(offered);
    m_mnuLogout->setEnabled(offered);
    followLogoutCorner();
}

void Form1::followLogoutCorner()
{
    if (m_trayShown && m_logoutOffered && !QSystemTrayIcon::isSystemTrayAvailable())
        showLogoutCorner();
    else if (m_logoutCorner)
        m_logoutCorner->hide();
}

void Form1::showLogoutCorner()
{
    if (!m_logoutCorner) {
        m_logoutCorner = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                               | Qt::X11BypassWindowManagerHint);
        m_logoutCorner->setObjectName(u"logoutCorner"_s);
        auto *logout = new QPushButton(m_mnuLogout->text(), m_logoutCorner);
        logout->setObjectName(u"logoutCornerButton"_s);
        logout->setToolTip(m_picture1->toolTip().trimmed());
        m_logoutCornerButton = logout;
        logout->adjustSize();
        m_logoutCorner->resize(logout->size());
        connect(logout, &QPushButton::clicked, m_mnuLogout, &QAction::trigger);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_logoutCorner->move(area.right() - m_logoutCorner->width() - CORNER_MARGIN,
                             area.bottom() - m_logoutCorner->height() - CORNER_MARGIN);
    }
    m_logoutCorner->show();
}

void Form1::showMessage(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const bool overLock = isVisible() && m_style == WindowStyle::CoverScreen;
    if (!overLock) {
        box.exec();
        return;
    }
    // Like the lock window, the message is stacked by the shell, not by a window manager,
    // which would keep it beneath; it takes the keyboard from the lock window until it closes.
    box.setWindowFlag(Qt::X11BypassWindowManagerHint);
    QTimer::singleShot(0, &box, [this, &box] { m_shell.holdDialog(box.windowHandle()); });
    box.exec();
    m_shell.releaseDialog();
    m_holdingMessages = false;
    holdCounterMessages();
}

bool Form1::coversScreen() const
{
    return isVisible() && m_style == WindowStyle::CoverScreen;
}

void Form1::setTrayTip(const QString &text)
{
    m_picture1->setToolTip(text);
    if (m_logoutCornerButton)
        m_logoutCornerButton->setToolTip(text.trimmed());
}

void Form1::showCounterMessage(const QString &sender, const QString &time, const QString &text)
{
    if (!m_counterMessages) {
        m_counterMessages = new CounterMessagesWindow(this);
        connect(m_counterMessages, &CounterMessagesWindow::emptied, this,
                &Form1::releaseCounterMessages);
    }
    m_counterMessages->addMessage(sender, time, text);
    m_holdingMessages = false;
    holdCounterMessages();
}

int Form1::closeCounterMessages()
{
    // The window lets the lock window have the keyboard back as its last message goes.
    return m_counterMessages ? m_counterMessages->closeAll() : 0;
}

void Form1::holdCounterMessages()
{
    if (m_holdingMessages || !m_counterMessages || !m_counterMessages->isVisible() || !coversScreen())
        return;
    // Above the lock window, which the shell keeps above everything else; it holds the
    // keyboard until the last OK.
    m_shell.holdDialog(m_counterMessages->windowHandle());
    m_holdingMessages = true;
}

void Form1::releaseCounterMessages()
{
    if (!m_holdingMessages)
        return;
    m_holdingMessages = false;
    m_shell.releaseDialog();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_image1->setGeometry(rect());
    m_label10->setGeometry(FRAME_PADDING, WARNING_TOP, width() - 2 * FRAME_PADDING, WARNING_HEIGHT);
    placeAnimation();
    placeLoginFrame();
}

void Form1::placeAnimation()
{
    const int half = height() / 2;
    m_shockwaveFlash1->setGeometry(ANIMATION_LEFT, half, width() - ANIMATION_MARGIN,
                                   height() - half - ANIMATION_MARGIN);
}

void Form1::placeLoginFrame()
{
    const int left = width() - FRAME_RIGHT_MARGIN - FRAME_WIDTH;
    const int frameHeight = ROW_TOP + ROW_COUNT * ROW_PITCH + SECTION_GAP + FRAME_BOTTOM_PADDING;
    const int top = std::max(0, (height() - frameHeight) / 2);
    m_shape1->setGeometry(left, top, FRAME_WIDTH, frameHeight);
    m_lines[0]->setGeometry(left, top, FRAME_WIDTH, TOP_LINE_WIDTH);
    m_lines[1]->setGeometry(left, top + frameHeight - EDGE_LINE_WIDTH, FRAME_WIDTH, EDGE_LINE_WIDTH);
    m_lines[2]->setGeometry(left, top, EDGE_LINE_WIDTH, frameHeight);
    m_lines[3]->setGeometry(left + FRAME_WIDTH - EDGE_LINE_WIDTH, top, EDGE_LINE_WIDTH, frameHeight);

    const int inner = left + FRAME_PADDING;
    const int innerWidth = FRAME_WIDTH - 2 * FRAME_PADDING;
    const int fieldLeft = inner + CAPTION_WIDTH + COLUMN_GAP;
    const int fieldWidth = innerWidth - CAPTION_WIDTH - COLUMN_GAP;
    m_lblSoftwareName->setGeometry(inner, top + 22, innerWidth, 40);

    auto rowTop = [top](int row) {
        return top + ROW_TOP + row * ROW_PITCH + (row >= 5 ? SECTION_GAP : 0);
    };
    auto place = [&](int row, QWidget *caption, QWidget *field, int width) {
        caption->setGeometry(inner, rowTop(row), CAPTION_WIDTH, ROW_HEIGHT);
        field->setGeometry(fieldLeft, rowTop(row), width, ROW_HEIGHT);
    };
    place(0, m_label1, m_lblLocalHost, fieldWidth);
    place(1, m_label9, m_txtServerIp, fieldWidth);
    place(2, m_label6, m_txtUsername, fieldWidth);
    place(3, m_label8, m_txtPassword, fieldWidth);

    const int buttonWidth = (innerWidth - 2 * BUTTON_GAP) / 3;
    int x = inner;
    for (QPushButton *b : {m_cmdLogin, m_cmdRestart, m_cmdShutdown}) {
        b->setGeometry(x, rowTop(4), buttonWidth, ROW_HEIGHT + 2);
        x += buttonWidth + BUTTON_GAP;
    }

    const int requestBoxWidth = 64;
    place(5, m_lblRequest, m_txtRequest, requestBoxWidth);
    m_cmdRequest->setGeometry(fieldLeft + requestBoxWidth + BUTTON_GAP, rowTop(5),
                              fieldWidth - requestBoxWidth - BUTTON_GAP, ROW_HEIGHT);
    place(6, m_label5, m_label4, fieldWidth);
    place(7, m_label3, m_lblMinutesPass, fieldWidth);
    place(8, m_label2, m_lblTimeStarted, fieldWidth);
}

void Form1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_image1->pixmap().isNull()) {
        // Without a background picture the screen still looks like the café's.
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0.0, QColor(0x10, 0x2a, 0x4c));
        gradient.setColorAt(1.0, QColor(0x05, 0x0d, 0x1a));
        painter.fillRect(rect(), gradient);
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace kuvclient
