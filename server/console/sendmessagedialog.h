#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kuv {

// "Send Message...": the operator types a message of at most MAX_MESSAGE_CHARACTERS for the
// customer at a station (or at every station); "Send" is enabled while the text may go.
class SendMessageDialog : public QDialog
{
    Q_OBJECT
public:
    // `target` names whom the message goes to: a station's PCNO, or "every station".
    explicit SendMessageDialog(const QString &target, QWidget *parent = nullptr);

    QString text() const;

    // Asks for the text; nothing when the operator cancels.
    static std::optional<QString> ask(const QString &target, QWidget *parent);

private:
    void keepWithinLimit();

    QPlainTextEdit *m_text;
    QLabel *m_count;
    QPushButton *m_send;
};

} // namespace kuv
