/*
 * Shows a prompt as a modal message box, translating the icon, buttons and default answer into
 * QMessageBox terms and the pressed button back into an Answer.
 */
#include "server/core/messageboxprompter.h"

#include <QApplication>
#include <QMessageBox>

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
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Prompter::Answer MessageBoxPrompter::ask(const QString &text, const QString &title, Icon icon,
                                         Buttons buttons, Answer defaultAnswer)
{
    QMessageBox box(boxIcon(icon), title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    // With a single button the result is fixed, so defaultAnswer is not consulted.
    if (buttons == Buttons::Ok) {
        box.addButton(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    }
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    // Any default other than No, Ok included, preselects Yes.
    box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    // Only a press of Yes counts as consent; closing the box another way gives No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
