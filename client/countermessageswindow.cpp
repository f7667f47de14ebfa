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
        dismiss(m_messages->itemAt(0)->widget());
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
    place();
    show();
    raise();
    ok->setFocus();
}

void CounterMessagesWindow::dismiss(QWidget *message)
{
    m_messages->removeWidget(message);
    message->hide();
    message->deleteLater();
    if (messageCount() > 0) {
        place();
        return;
    }
    hide();
    Q_EMIT emptied();
}

void CounterMessagesWindow::place()
{
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center().x() - width() / 2, area.top() + TOP_MARGIN);
    }
}

void CounterMessagesWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace kuvclient
