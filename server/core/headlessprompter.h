#pragma once

#include "server/core/prompter.h"

namespace kuv {

// An unattended server: every message goes to standard error and takes its default answer
// at once, so nothing ever waits for a person who is not there.
class HeadlessPrompter : public Prompter
{
public:
    Answer ask(const QString &text, const QString &title, Icon icon, Buttons buttons,
               Answer defaultAnswer) override;
};

} // namespace kuv
