#pragma once

#include "server/core/prompter.h"

class QWidget;

// Message boxes on the console's screen.
class MessageBoxPrompter : public Prompter
{
public:
    Answer ask(const QString &text, const QString &title, Icon icon, Buttons buttons,
               Answer defaultAnswer) override;
};
