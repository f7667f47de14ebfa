/*
 * Builds a small frameless widget in the primary screen's top right corner and fills it from the
 * readings passed to showTime(). The fold state and the notice timer decide which rows are
 * visible, and the steps that show or hide rows themselves end in place(), which shrinks the
 * window and moves it back to its corner. A press on the call button only emits
 * callStaffClicked(); the answer comes back through showNotice() and setCallEnabled().
 */
#include "client/timeleftwindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

constexpr int CORNER_MARGIN = 8;

// The selectors find their widgets by object name, and the second rule by the dynamic property
// "warning", so both must match what the code below sets.
const auto STYLE_SHEET = uR"(
QWidget#TimeLeft { background: #0b1a2e; border: 1px solid #f1c75b; }
QWidget#TimeLeft[warning="true"] { background: #8f1d14; border: 1px solid #ffd0c8; }
QLabel { color: #e6edf6; font-family: Arial; font-size: 9pt; }
QLabel#lblTimeLeft { color: #ffffff; font-size: 20pt; font-weight: bold; }
QLabel#lblNotice { color: #ffd75e; font-weight: bold; }
QPushButton { font-family: Arial; font-size: 9pt; color: #ffffff; background: #1d5593;
              border: 1px solid #0e3763; border-radius: 3px; padding: 2px 8px; }
QPushButton:disabled { color: #9fb0c4; background: #34475e; }
)"_s;

QLabel *namedLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Without this a label guesses the format, and a member name that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *namedButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // A click must not move the keyboard from the customer's window.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TimeLeftWindow::TimeLeftWindow(std::function<void(const QString &)> trayTip, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)
    , m_trayTip(std::move(trayTip))
{
    setObjectName(u"TimeLeft"_s);
    setWindowTitle(TITLE);
    // A QWidget subclass does not paint a style sheet's background and border unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(STYLE_SHEET);

    m_caption = namedLabel("lblTimeLeftCaption", this);
    m_time = namedLabel("lblTimeLeft", this);
    m_member = namedLabel("lblMember", this);
    m_notice = namedLabel("lblNotice", this);
    m_call = namedButton("cmdCallStaff", u"Call staff"_s, this);
    m_fold = namedButton("cmdFold", u"-"_s, this);
    m_fold->setToolTip(u"Fold"_s);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    // Folded, the first row alone is left: a thin strip with the time.
    layout->addWidget(m_time, 0, 0);
    layout->addWidget(m_fold, 0, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(m_caption, 1, 0, 1, 2);
    layout->addWidget(m_member, 2, 0, 1, 2);
    layout->addWidget(m_notice, 3, 0, 1, 2);
    layout->addWidget(m_call, 4, 0, 1, 2);
    m_notice->hide();

    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(NOTICE_MS);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice->hide();
        place();
    });
    connect(m_call, &QPushButton::clicked, this, &TimeLeftWindow::callStaffClicked);
    connect(m_fold, &QPushButton::clicked, this, [this] { setFolded(!m_folded); });
}

void TimeLeftWindow::showTime(const TimeLeft &reading, const QString &member)
{
    m_caption->setText(reading.kind == TimeLeft::Kind::Used ? u"Time used"_s : TITLE);
    m_time->setText(reading.clock);
    m_member->setText(member);
    // The fold state is checked here too, because this runs again for each new reading and would
    // otherwise bring the name back into the folded strip.
    m_member->setVisible(!m_folded && !member.isEmpty());
    // Qt does not apply property selectors again when a property changes, so the style is removed
    // and reapplied. That is done just when the warning differs, not for each reading. Any warning
    // other than None gives the same colour.
    if (reading.warning != m_warning) {
        m_warning = reading.warning;
        setProperty("warning", m_warning != TimeLeft::Warning::None);
        style()->unpolish(this);
        style()->polish(this);
    }
    if (!isVisible()) {
        place();
        show();
    }
    // Nothing stacks it for us without a window manager; a customer's window raised over
    // it is covered again at the next tick.
    raise();
}

void TimeLeftWindow::hideTime()
{
    // A notice still on display ends with the window, so it is not there when the window next
    // appears. The fold state is kept.
    m_noticeTimer.stop();
    m_notice->hide();
    hide();
}

void TimeLeftWindow::showNotice(const QString &text)
{
    // A warning unfolds the window: the customer must see it.
    if (m_folded)
        setFolded(false);
    m_notice->setText(text);
    m_notice->setVisible(true);
    // Starting a running timer restarts it, so a second notice gets its full 6000 ms.
    m_noticeTimer.start();
    place();
}

void TimeLeftWindow::setCallEnabled(bool enabled)
{
    m_call->setEnabled(enabled);
}

void TimeLeftWindow::setTrayTip(const QString &text)
{
    // Calling an empty std::function would throw, so a window built without one ignores tips.
    if (m_trayTip)
        m_trayTip(text);
}

void TimeLeftWindow::setFolded(bool folded)
{
    m_folded = folded;
    m_fold->setText(folded ? u"+"_s : u"-"_s);
    m_fold->setToolTip(folded ? u"Unfold"_s : u"Fold"_s);
    m_caption->setVisible(!folded);
    m_call->setVisible(!folded);
    // showTime() leaves the name in the label, so its text tells whether unfolding has a name to
    // show.
    m_member->setVisible(!folded && !m_member->text().isEmpty());
    if (folded)
        m_notice->hide();
    place();
}

void TimeLeftWindow::place()
{
    // A window does not shrink by itself when rows are hidden, so it is cut to its smallest size
    // before its width is used. QRect::right() is left + width - 1: on a screen 1920 wide starting
    // at 0, a window 150 wide goes to x = 1919 - 150 - 8 = 1761.
    adjustSize();
    resize(minimumSizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.right() - width() - CORNER_MARGIN, area.top() + CORNER_MARGIN);
    }
}

void TimeLeftWindow::closeEvent(QCloseEvent *event)
{
    // An ignored close event leaves the window open; hideTime() calls hide(), which does not pass
    // through here.
    event->ignore();
}

} // namespace kuvclient
