#pragma once

#include "server/core/prompter.h"

#include <QList>
#include <QStringList>

namespace kuv {

// Keeps what the administrator would be told, in order, and answers every question with
// its default: for a program that shows the messages its own way afterwards.
class CollectingPrompter : public Prompter
{
public:
    struct Message {
        QString text;
        QString title;
        Icon icon;
    };

    Answer ask(const QString &text, const QString &title, Icon icon, Buttons,
               Answer defaultAnswer) override
    {
        m_messages.append({text, title, icon});
        return answerFor(defaultAnswer);
    }

    // A notice never waits: it is kept apart from the messages that were answered.
    void notice(const QString &text, const QString &title) override
    {
        m_notices.append({text, title, Icon::Exclamation});
    }

    const QList<Message> &messages() const { return m_messages; }
    const QList<Message> &notices() const { return m_notices; }
    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : m_messages)
            out.append(m.text);
        return out;
    }

protected:
    virtual Answer answerFor(Answer defaultAnswer) { return defaultAnswer; }

private:
    QList<Message> m_messages;
    QList<Message> m_notices;
};

} // namespace kuv
