/*
 * Writes each message to standard error behind a word for its severity, then returns the caller's
 * default answer without reading any input.
 */
#include "server/core/headlessprompter.h"

#include <cstdio>

namespace kuv {

namespace {

const char *iconWord(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Critical:
        return "error";
    case Prompter::Icon::Exclamation:
        return "warning";
    case Prompter::Icon::Question:
        return "question";
    case Prompter::Icon::Information:
    case Prompter::Icon::Plain:
        break;
    }
    return "message";
}

} // namespace

Prompter::Answer HeadlessPrompter::ask(const QString &text, const QString &title, Icon icon,
                                       Buttons, Answer defaultAnswer)
{
    // A Critical message "Disk full" titled "Backup" becomes "error: Backup: Disk full"; without a
    // title it is "error: Disk full".
    QString line = QString::fromLatin1(iconWord(icon)) + QStringLiteral(": ");
    if (!title.isEmpty())
        line += title + QStringLiteral(": ");
    line += text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return defaultAnswer;
}

} // namespace kuv
