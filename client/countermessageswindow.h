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
    static constexpr int MAX_SHOWN = 5; // older ones give way to newer ones

    explicit CounterMessagesWindow(QWidget *parent = nullptr);

    void addMessage(const QString &sender, const QString &time, const QString &text);
    int messageCount() const;

Q_SIGNALS:
    // The last message was dismissed and the window hidden.
    void emptied();

protected:
    // Only the OK buttons take messages away.
    void closeEvent(QCloseEvent *event) override;

private:
    void dismiss(QWidget *message);
    void place();

    QVBoxLayout *m_messages;
};

} // namespace kuvclient
