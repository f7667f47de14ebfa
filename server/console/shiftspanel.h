#pragma once

#include "server/console/consolepanel.h"
#include "server/shifts/shift.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kuv {

class ReportWindow;
class ShiftDesk;
struct ServerContext;

// The "Shifts" panel of the Reports tab: the open shift (whose, since when, its float and the
// cash it expects so far), the opening float and "Open Shift", the cash counted and "Close
// Shift", the day's shifts the administrator may see, and their reports in a report window.
class ShiftsPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    explicit ShiftsPanel(ServerContext &context, QWidget *parent = nullptr);
    ~ShiftsPanel() override;

    void tabEntered() override;

    // Reads the open shift and the day's shifts again.
    void refresh();
    void openShift();
    void closeShift();
    // The report of the selected shift, or of every shift of the day when none is selected.
    void viewReport();

    const QList<Shift> &shownShifts() const { return m_shifts; }
    ReportWindow *reportWindow() const { return m_window; }

private:
    QString user() const;
    void tell(const QString &message) const;
    void showCurrent();
    void showShifts();

    ServerContext &m_context;
    std::unique_ptr<ShiftDesk> m_desk;
    QLabel *m_state = nullptr;
    QLineEdit *m_float = nullptr;
    QLineEdit *m_counted = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_close = nullptr;
    QTableWidget *m_grid = nullptr;
    ReportWindow *m_window = nullptr;
    QList<Shift> m_shifts;
    std::optional<qint64> m_openId;
};

} // namespace kuv
