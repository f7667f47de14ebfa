#pragma once

#include "server/core/collectingprompter.h"

// Answers each question with the next scripted answer (or the default once they run out)
// and remembers what was asked.
class RecordingPrompter : public kuv::CollectingPrompter
{
public:
    void scriptAnswer(Answer answer) { m_scriptedAnswers.append(answer); }

protected:
    Answer answerFor(Answer defaultAnswer) override
    {
        if (m_scriptedAnswers.isEmpty())
            return defaultAnswer;
        return m_scriptedAnswers.takeFirst();
    }

private:
    QList<Answer> m_scriptedAnswers;
};
