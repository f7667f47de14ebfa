#include "server/console/messageboxprompter.h"

#include <QApplication>
#include <QMessageBox>

namespace kuv {

namespace {

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Exclamation:
        return QMessageBox::Warning;
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Plain:
        // Plain leaves the switch and gets no icon.
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Prompter::Answer MessageBoxPrompter::ask(const QString &text, const QString &title, Icon icon,
                                         Buttons buttons, Answer defaultAnswer)
{
    // The box starts without buttons, because the two cases below add their own.
    QMessageBox box(boxIcon(icon), title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    if (buttons == Buttons::Ok) {
        box.addButton(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    }
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    // Any result but Yes counts as No, so closing the box with Escape declines.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString MessageBoxPrompter::repeatText(int count)
{
    return QStringLiteral("Repeated %1 times").arg(count);
}

void MessageBoxPrompter::notice(const QString &text, const QString &title)
{
    // The first notice with a title creates an empty entry here, which then stays in the hash
    // after its box is closed.
    Notice &shown = m_notices[title];
    // Closing deletes the box and the QPointer turns null, so counting restarts. A third notice in
    // an open box reads "Repeated 3 times"; the first one after closing has no such line.
    if (!shown.box) {
        shown.count = 0;
        shown.box = new QMessageBox(QMessageBox::Warning,
                                    title.isEmpty() ? QApplication::applicationName() : title, text,
                                    QMessageBox::Ok, QApplication::activeWindow());
        shown.box->setObjectName(QStringLiteral("noticeBox"));
        shown.box->setAttribute(Qt::WA_DeleteOnClose);
        shown.box->setModal(false);
        shown.box->setWindowModality(Qt::NonModal);
    }
    ++shown.count;
    shown.box->setText(text);
    shown.box->setInformativeText(shown.count > 1 ? repeatText(shown.count) : QString());
    shown.box->show();
}

} // namespace kuv
