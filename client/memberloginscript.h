#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class QWidget;

namespace kuvclient {

// In a dry run (`client --dry-run`) the lock screen can be worked from standard input, one
// line a step, as a person at the station would work it, so that demonstrations and
// whole-program tests drive the real member login:
//
//     type txtUsername maria      puts "maria" into the box of that name (not read-only)
//     click cmdLogin              presses a button that is shown and enabled
//     trigger mnuLogout           chooses a menu item
//     dismiss                     closes the message box on screen
//
// Each step is written to the journal as it begins ("script: <line>"); a step that cannot
// be done is reported ("script: cannot <line>") and skipped. Steps run one after another from the event loop, so a step
// that shows a message box lets the next line close it.
class MemberLoginScript : public QObject
{
    Q_OBJECT
public:
    // Reads standard input from now on.
    explicit MemberLoginScript(QWidget &window, QObject *parent = nullptr);
    ~MemberLoginScript() override;

    // Carries out one line; false when it could not be done.
    bool perform(const QString &line);

private:
    void readInput();
    bool type(const QString &objectName, const QString &text);
    bool click(const QString &objectName);
    bool trigger(const QString &objectName);
    bool dismiss();

    QWidget &m_window;
    std::unique_ptr<QSocketNotifier> m_input;
    QByteArray m_pending;
};

} // namespace kuvclient
