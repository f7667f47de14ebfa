#include "client/countermessageswindow.h"

#include "client/lockscreen.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

constexpr int WIDTH = 420;
constexpr int TOP_MARGIN = 40;

const auto STYLE_SHEET = uR"(
QWidget#CounterMessages { background: #fdf6e3; border: 2px solid #b58900; }
QLabel#lblMessageTitle { color: #6b5300; font-size: 11pt; font-weight: bold; }
QLabel#lblMessageFrom { color: #6b5300; font-size: 9pt; }
QLabel#lblMessageText { color: #1b1b1b; font-size: 12pt; }
QPushButton#cmdMessageOk { min-width: 72px; }
)"_s;

QLabel *plainLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Markup from the wire is shown as the characters it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

} // namespace

CounterMessagesWindow::CounterMessagesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint
                          | Qt::X11BypassWindowManagerHint)
{
    setObjectName(u"CounterMessages"_s);
    setWindowTitle(LockScreen::MESSAGE_WINDOW_TITLE);
    // A plain QWidget subclass does not paint the background and border of a style sheet without
    // this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(STYLE_SHEET);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel("lblMessageTitle", LockScreen::MESSAGE_WINDOW_TITLE, this));
    m_messages = new QVBoxLayout;
    layout->addLayout(m_messages);
    setFixedWidth(WIDTH);
}

int CounterMessagesWindow::messageCount() const
{
    return m_messages->count();
}

void CounterMessagesWindow::addMessage(const QString &sender, const QString &time,
                                       const QString &text)
{
    if (messageCount() >= MAX_SHOWN)
        removeMessage(oldestMessage());
    auto *message = new QFrame(this);
    message->setObjectName(u"counterMessage"_s);
    auto *layout = new QVBoxLayout(message);
    layout->addWidget(plainLabel("lblMessageFrom", sender + u", "_s + time, message));
    layout->addWidget(plainLabel("lblMessageText", text, message));
    auto *ok = new QPushButton(u"OK"_s, message);
    ok->setObjectName(u"cmdMessageOk"_s);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this, message] { dismiss(message); });
    m_messages->addWidget(message);
    // Measured as shown: a layout counts a child of a window on screen only once it is shown
    // (which it would be later, after the window was sized), and with the style sheet's
    // fonts, which a window polished already does not give a new child before that.
    message->show();
    ensurePolished();
    message->ensurePolished();
    place();
    show();
    raise();
    ok->setFocus();
}

int CounterMessagesWindow::closeAll()
{
    const int closed = messageCount();
    if (closed == 0)
        return 0;
    while (messageCount() > 0)
        removeMessage(oldestMessage());
    hide();
    Q_EMIT emptied();
    return closed;
}

QWidget *CounterMessagesWindow::oldestMessage() const
{
    return m_messages->itemAt(0)->widget();
}

void CounterMessagesWindow::removeMessage(QWidget *message)
{
    m_messages->removeWidget(message);
    message->hide();
    message->deleteLater();
}

void CounterMessagesWindow::dismiss(QWidget *message)
{
    removeMessage(message);
    if (messageCount() > 0) {
        place();
        return;
    }
    hide();
    Q_EMIT emptied();
}

int CounterMessagesWindow::neededHeight()
{
    // A message added or taken away marks only its own layout as changed: the window's
    // would answer from what it measured before.
    QLayout *whole = layout();
    whole->invalidate();
    // Also the window's least height, which would keep it from shrinking.
    whole->activate();
    // The wrapped texts are as tall as the window's fixed width makes them.
    return whole->hasHeightForWidth() ? whole->totalHeightForWidth(WIDTH) : whole->totalSizeHint().height();
}

void CounterMessagesWindow::place()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    int height = neededHeight();
    // Older messages give way to newer ones rather than run off the screen, where their OK
    // could not be reached.
    while (area.isValid() && messageCount() > 1 && height > area.height() - 2 * TOP_MARGIN) {
        removeMessage(oldestMessage());
        height = neededHeight();
    }
    resize(WIDTH, height);
    if (area.isValid())
        move(area.center().x() - WIDTH / 2, area.top() + TOP_MARGIN);
}

void CounterMessagesWindow::closeEvent(QCloseEvent *event)
{
    // A close request is refused, so messages leave only through dismiss and emptied is not
    // bypassed.
    event->ignore();
}

} // namespace kuvclient
