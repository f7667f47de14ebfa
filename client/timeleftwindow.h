#pragma once

#include "client/timeleftview.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kuvclient {

// The small window in the screen's top right corner while the station is in use, titled
// "Time left": the time, the member's name, a notice line and the buttons "Call staff" and
// fold ("-"/"+"), which folds it to a thin strip with the time alone. It cannot be closed,
// stays above the customer's windows and never takes the keyboard from them: the window
// manager is bypassed, so it shows alike with a window manager, a compositor or neither.
class TimeLeftWindow : public QWidget, public TimeLeftView
{
    Q_OBJECT
public:
    static constexpr int NOTICE_MS = 6000;
    static inline const QString TITLE = QStringLiteral("Time left");

    // `trayTip` sets the tip of the station's tray icon.
    explicit TimeLeftWindow(std::function<void(const QString &)> trayTip, QWidget *parent = nullptr);

    bool isFolded() const { return m_folded; }

    // TimeLeftView
    void showTime(const TimeLeft &reading, const QString &member) override;
    void hideTime() override;
    void showNotice(const QString &text) override;
    void setCallEnabled(bool enabled) override;
    void setTrayTip(const QString &text) override;

Q_SIGNALS:
    void callStaffClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setFolded(bool folded);
    void place();

    std::function<void(const QString &)> m_trayTip;
    QLabel *m_caption;
    QLabel *m_time;
    QLabel *m_member;
    QLabel *m_notice;
    QPushButton *m_call;
    QPushButton *m_fold;
    QTimer m_noticeTimer;
    bool m_folded = false;
    TimeLeft::Warning m_warning = TimeLeft::Warning::None;
};

} // namespace kuvclient
