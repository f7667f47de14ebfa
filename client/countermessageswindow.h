#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kuvclient {

// The window "Message from the counter": the messages the staff sent to this station, each
// with the administrator's name, the time it came and its own "OK" button; a second message
// stacks under the first. The text is shown as plain text, never as markup. Pressing a
// message's OK takes it away; with the last one the window goes.
class CounterMessagesWindow : public QWidget
{
    Q_OBJECT
public:
    // Older messages give way to newer ones beyond this many, or sooner where the stack
    // would not fit the screen.
    static constexpr int MAX_SHOWN = 5;

    explicit CounterMessagesWindow(QWidget *parent = nullptr);

    void addMessage(const QString &sender, const QString &time, const QString &text);
    int messageCount() const;
    // Takes every message away (the usage they were sent to is over); how many there were.
    int closeAll();

Q_SIGNALS:
    // The last message was dismissed and the window hidden.
    void emptied();

protected:
    // Only the OK buttons take messages away.
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *oldestMessage() const;
    void removeMessage(QWidget *message);
    void dismiss(QWidget *message);
    int neededHeight();
    void place();

    QVBoxLayout *m_messages;
};

} // namespace kuvclient
