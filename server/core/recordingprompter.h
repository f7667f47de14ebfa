#pragma once

#include "server/core/prompter.h"

#include <QList>

// Answers every question with a scripted answer (or the default) and remembers what was asked.
class RecordingPrompter : public Prompter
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
        if (m_scriptedAnswers.isEmpty())
            return defaultAnswer;
        return m_scriptedAnswers.takeFirst();
    }

    // A notice never waits: it is kept apart from the messages that were answered.
    void notice(const QString &text, const QString &title) override
    {
        m_notices.append({text, title, Icon::Exclamation});
    }
    const QList<Message> &notices() const { return m_notices; }

    void scriptAnswer(Answer answer) { m_scriptedAnswers.append(answer); }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : m_messages)
            out.append(m.text);
        return out;
    }

private:
    QList<Message> m_messages;
    QList<Message> m_notices;
    QList<Answer> m_scriptedAnswers;
};
