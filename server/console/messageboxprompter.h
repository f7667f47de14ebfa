#pragma once

#include "server/core/prompter.h"

#include <QHash>
#include <QPointer>

class QMessageBox;

namespace kuv {

// Message boxes on the console's screen. A notice is a box that does not block: one per
// title, showing the latest text and how many times a notice came since it was closed.
class MessageBoxPrompter : public Prompter
{
public:
    // The line under a repeated notice's text: "Repeated " + count + " times".
    static QString repeatText(int count);

    Answer ask(const QString &text, const QString &title, Icon icon, Buttons buttons,
               Answer defaultAnswer) override;
    void notice(const QString &text, const QString &title) override;

private:
    struct Notice {
        QPointer<QMessageBox> box;
        int count = 0;
    };
    QHash<QString, Notice> m_notices;
};

} // namespace kuv
