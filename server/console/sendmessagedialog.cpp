/*
 * Asks the operator for one message and keeps it within the length limit as it is typed. ask runs
 * the dialog modally and hands back the text, or nothing on cancel. Changes to the text go through
 * keepWithinLimit, which cuts it, updates the counter and decides whether Send is enabled.
 */
#include "server/console/sendmessagedialog.h"

#include "common/protocollimits.h"
#include "common/protocolmessage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kuv {

using namespace Qt::StringLiterals;

SendMessageDialog::SendMessageDialog(const QString &target, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmSendMessage"_s);
    setWindowTitle(u"Send Message"_s);
    auto *layout = new QVBoxLayout(this);
    auto *to = new QLabel(u"Message to "_s + target + u":"_s, this);
    // Keeps the label from reading a target that contains markup characters as rich text.
    to->setTextFormat(Qt::PlainText);
    layout->addWidget(to);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"txtMessage"_s);
    m_text->setTabChangesFocus(true);
    layout->addWidget(m_text);
    m_count = new QLabel(this);
    m_count->setObjectName(u"lblMessageLength"_s);
    layout->addWidget(m_count, 0, Qt::AlignRight);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_send = buttons->addButton(u"Send"_s, QDialogButtonBox::AcceptRole);
    m_send->setObjectName(u"cmdSendMessage"_s);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_text, &QPlainTextEdit::textChanged, this, &SendMessageDialog::keepWithinLimit);
    // No textChanged has come yet, so this first call sets the counter to zero and gives Send its
    // state for an empty text.
    keepWithinLimit();
}

QString SendMessageDialog::text() const
{
    return m_text->toPlainText();
}

void SendMessageDialog::keepWithinLimit()
{
    QString typed = m_text->toPlainText();
    if (typed.size() > MAX_MESSAGE_CHARACTERS) {
        // Pasted text beyond the limit is cut, not refused whole.
        const QSignalBlocker quiet(m_text);
        typed.truncate(MAX_MESSAGE_CHARACTERS);
        m_text->setPlainText(typed);
        // setPlainText puts the cursor back at the start, where further typing would land in front
        // of the message.
        m_text->moveCursor(QTextCursor::End);
    }
    m_count->setText(u"%1 / %2"_s.arg(typed.size()).arg(MAX_MESSAGE_CHARACTERS));
    // The text is tested after any cut, so the button and the counter describe the same text.
    m_send->setEnabled(ProtocolMessage::acceptableText(typed));
}

std::optional<QString> SendMessageDialog::ask(const QString &target, QWidget *parent)
{
    SendMessageDialog dialog(target, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace kuv
