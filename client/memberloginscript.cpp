#include "client/memberloginscript.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

namespace kuvclient {

namespace {

Q_LOGGING_CATEGORY(lcScript, "kuv.client.script", QtInfoMsg)

constexpr qsizetype READ_CHUNK = 4096;

} // namespace

MemberLoginScript::MemberLoginScript(QWidget &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_input(std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read))
{
    connect(m_input.get(), &QSocketNotifier::activated, this, &MemberLoginScript::readInput);
}

MemberLoginScript::~MemberLoginScript() = default;

void MemberLoginScript::readInput()
{
    char buffer[READ_CHUNK];
    // One read per notification: a second could block the event loop, and the notifier fires again
    // while bytes remain.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        m_input->setEnabled(false); // the end of the script
        return;
    }
    m_pending.append(buffer, got);
    // Only whole lines are decoded, so a UTF-8 character split between two reads is complete by
    // then. Reads of "cli" and "ck cmdLogin\n" give the one line "click cmdLogin".
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        // Out of this notification, so that a step that waits leaves the input readable.
        QMetaObject::invokeMethod(this, [this, line] { perform(line); }, Qt::QueuedConnection);
    }
}

bool MemberLoginScript::perform(const QString &line)
{
    const QString step = line.section(QLatin1Char(' '), 0, 0);
    const QString objectName = line.section(QLatin1Char(' '), 1, 1);
    qCInfo(lcScript).noquote() << "script:" << line;
    bool done = false;
    // The text is everything from the third field on, so "type txtRequest a b" enters "a b", and a
    // line without text empties the box.
    if (step == QLatin1String("type"))
        done = type(objectName, line.section(QLatin1Char(' '), 2));
    else if (step == QLatin1String("click"))
        done = click(objectName);
    else if (step == QLatin1String("trigger"))
        done = trigger(objectName);
    else if (step == QLatin1String("dismiss"))
        done = dismiss();
    if (!done)
        qCWarning(lcScript).noquote() << "script: cannot" << line;
    return done;
}

bool MemberLoginScript::type(const QString &objectName, const QString &text)
{
    auto *box = m_window.findChild<QLineEdit *>(objectName);
    // Nobody types into a box that is read-only.
    if (!box || box->isReadOnly())
        return false;
    box->setText(text);
    return true;
}

bool MemberLoginScript::click(const QString &objectName)
{
    auto *button = m_window.findChild<QAbstractButton *>(objectName);
    // Nobody presses a button that is hidden or greyed out.
    if (!button || !button->isVisibleTo(&m_window) || !button->isEnabled())
        return false;
    // If a slot opens a modal box, this call does not return until the box closes; the box's own
    // event loop runs the next queued line.
    button->click();
    return true;
}

bool MemberLoginScript::trigger(const QString &objectName)
{
    auto *action = m_window.findChild<QAction *>(objectName);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

bool MemberLoginScript::dismiss()
{
    QWidget *box = QApplication::activeModalWidget();
    if (!box)
        return false;
    box->close();
    return true;
}

} // namespace kuvclient
