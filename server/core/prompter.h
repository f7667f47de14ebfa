#pragma once

#include <QString>

namespace kuv {

// What needs a person goes through here: the console answers with message boxes,
// --headless with standard error and the default answer, tests with a recorder.
class Prompter
{
public:
    enum class Icon { Plain, Information, Exclamation, Critical, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    virtual ~Prompter() = default;

    // Shows a message and waits for the person to answer it; `defaultAnswer` is what an
    // unattended server takes.
    virtual Answer ask(const QString &text, const QString &title, Icon icon, Buttons buttons,
                       Answer defaultAnswer) = 0;

    void tell(const QString &text, const QString &title = QString(), Icon icon = Icon::Plain)
    {
        ask(text, title, icon, Buttons::Ok, Answer::Ok);
    }

    // Shows a message without waiting for anybody: the caller goes on at once. The same
    // message again is counted on the one already shown rather than stacked. A prompter that
    // never waits simply tells it.
    virtual void notice(const QString &text, const QString &title) { tell(text, title, Icon::Exclamation); }
};

} // namespace kuv
