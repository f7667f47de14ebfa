#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kuv {

class TicketBatchJob;
class TicketsModel;
struct ServerContext;

// The "Tickets" panel of the Administration tab: a batch of prepaid tickets is sold here
// (how many, their minutes, the price of each, an optional last valid day) and printed as a
// PDF sheet of cards to cut out; below, the café's tickets with their minutes left. The sheet
// is the only place the PINs are shown, so its file is chosen before the batch is made and
// written before the sale is committed: without the sheet, nothing is sold. The PINs are
// hashed on the hash workers while a progress bar counts them; the console goes on meanwhile.
class TicketsPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    // Where the sheet goes: a PDF path, empty when the operator chose none.
    using SheetPlace = std::function<QString()>;

    explicit TicketsPanel(ServerContext &context, QWidget *parent = nullptr);

    // Tests choose the sheet's file themselves; the console asks in a file dialog.
    void setSheetPlace(SheetPlace place) { m_sheetPlace = std::move(place); }

    TicketsModel &tickets() const { return *m_model; }

    // Whether a batch is being made.
    bool busy() const { return m_job != nullptr; }

public Q_SLOTS:
    // Begins a batch; batchFinished follows once it is sold, or refused with a message.
    void makeTickets();

Q_SIGNALS:
    void batchFinished();

private:
    QString cafeName() const;
    void batchDone();

    ServerContext &m_context;
    TicketsModel *m_model = nullptr;
    QSpinBox *m_count = nullptr;
    QSpinBox *m_minutes = nullptr;
    QLineEdit *m_price = nullptr;
    QCheckBox *m_expires = nullptr;
    QDateEdit *m_lastDay = nullptr;
    QPushButton *m_make = nullptr;
    QProgressBar *m_progress = nullptr;
    SheetPlace m_sheetPlace;
    QString m_sheet; // of the batch being made
    TicketBatchJob *m_job = nullptr;
};

} // namespace kuv
