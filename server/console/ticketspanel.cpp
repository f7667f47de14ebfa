/*
 * Builds the ticket form and grid and runs one batch at a time through a TicketBatchJob.
 * makeTickets checks the price, asks for the sheet's file, fixes the terms and starts the job,
 * handing it the function that writes the sheet. The job reports its progress to the bar and its
 * end to batchDone, which makes the panel ready again and reports the outcome. m_job ties these
 * together: it is set while a batch runs and null otherwise.
 */
#include "server/console/ticketspanel.h"

#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/numbertext.h"
#include "server/console/formbesidegrid.h"
#include "server/core/activitylog.h"
#include "server/core/db/serverregistry.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/tickets/ticketbatch.h"
#include "server/tickets/ticketbatchjob.h"
#include "server/tickets/ticketsheet.h"
#include "server/tickets/ticketsmodel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <utility>

namespace kuv {

namespace {

const QString TITLE = QStringLiteral("Tickets");
const QString PRICE_EXPECTED = QStringLiteral("Price takes the money of one ticket as a number, like 50.00.");
constexpr int MOST_MINUTES = 100000;

// Returns the widget with its own type, so it can be created, named and assigned in one
// expression.
template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TicketsPanel::TicketsPanel(ServerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(new TicketsModel(context.cafe, this))
{
    setObjectName(QStringLiteral("TicketsPanel"));
    m_count = named(new QSpinBox(this), "spnTicketCount");
    m_count->setRange(1, MOST_TICKETS_IN_A_BATCH);
    m_count->setValue(10);
    m_minutes = named(new QSpinBox(this), "spnTicketMinutes");
    m_minutes->setRange(1, MOST_MINUTES);
    m_minutes->setValue(60);
    m_price = named(new QLineEdit(QStringLiteral("0.00"), this), "txtTicketPrice");
    m_expires = named(new QCheckBox(QStringLiteral("Valid until"), this), "chkTicketExpires");
    // Counts only when the box is ticked. addMonths stops at the month's end: three months from 30
    // November is the last day of February.
    m_lastDay = named(new QDateEdit(context.clock->now().date().addMonths(3), this), "dtTicketLastDay");
    m_lastDay->setCalendarPopup(true);
    m_lastDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_make = named(new QPushButton(QStringLiteral("Make Tickets..."), this), "cmdMakeTickets");
    connect(m_make, &QPushButton::clicked, this, &TicketsPanel::makeTickets);
    m_progress = named(new QProgressBar(this), "prgTickets");
    // %v is the bar's value and %m its maximum, as in "20 of 50 PINs".
    m_progress->setFormat(QStringLiteral("%v of %m PINs"));
    m_progress->setVisible(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Tickets :"), m_count);
    form->addRow(QStringLiteral("Minutes each :"), m_minutes);
    form->addRow(QStringLiteral("Price each :"), m_price);
    auto *expiry = new QHBoxLayout;
    expiry->addWidget(m_expires);
    expiry->addWidget(m_lastDay);
    form->addRow(expiry);
    form->addRow(m_make);
    form->addRow(m_progress);

    auto *grid = named(new QTableView(this), "grdTickets");
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);

    layOutFormBesideGrid(this, TITLE, form, grid);

    // The default place. A cancelled dialog returns an empty path, which makeTickets takes as no
    // batch.
    m_sheetPlace = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Ticket sheet"), QString(),
                                            QStringLiteral("PDF (*.pdf)"));
    };
    m_model->refresh();
}

QString TicketsPanel::cafeName() const
{
    const QString owner = m_context.registry
                              ? m_context.registry->fGetstring(ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY,
                                                               ServerRegistry::REGISTERED_ORGANIZATION)
                              : QString();
    // A missing registry, or a name that is empty or only spaces, falls back to the fixed name.
    return owner.trimmed().isEmpty() ? QStringLiteral("KUV") : owner.trimmed();
}

void TicketsPanel::makeTickets()
{
    // The slot is public, so the disabled button alone would not keep out a second batch.
    if (m_job)
        return;
    // Checked before the file dialog, so a mistyped price is refused before a file is chosen. Zero
    // is accepted; -5 is refused.
    const std::optional<double> price = numberFromText(m_price->text());
    if (!price || *price < 0) {
        m_context.prompter->tell(notANumberMessage(m_price->text(), PRICE_EXPECTED), TITLE,
                                 Prompter::Icon::Exclamation);
        return;
    }
    const QString sheet = m_sheetPlace ? m_sheetPlace() : QString();
    if (sheet.isEmpty())
        return;
    const QDateTime now = m_context.clock->now();
    // An unticked box passes a null date, meaning no last day. The time is cut to whole seconds:
    // 14:05:09.730 becomes 14:05:09.000.
    const TicketBatchTerms terms{m_count->value(), m_minutes->value(), *price,
                                 m_expires->isChecked() ? m_lastDay->date() : QDate(),
                                 m_context.session ? m_context.session->userName : ConsoleSession::NOBODY,
                                 now.addMSecs(-now.time().msec())};
    // The sheet is written before the sale is committed: tickets whose PINs nobody has are
    // never sold.
    m_sheet = sheet;
    const QString name = cafeName();
    // Captures the path and name by value, because the job calls it after this method has
    // returned.
    const auto printSheet = [sheet, name](const QList<IssuedTicket> &tickets, QString *why) {
        return writeTicketSheet(sheet, tickets, name, why);
    };
    m_job = new TicketBatchJob(m_context.cafe, m_context.account, terms, printSheet, this);
    connect(m_job, &TicketBatchJob::progressed, m_progress, [this](int hashed, int total) {
        // The maximum goes first: QProgressBar ignores a value outside its range.
        m_progress->setMaximum(total);
        m_progress->setValue(hashed);
    });
    connect(m_job, &TicketBatchJob::finished, this, &TicketsPanel::batchDone);
    m_make->setEnabled(false);
    m_progress->setRange(0, terms.count);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    // Started last, with the signals connected and the bar and button set, so that even a job
    // ending at once finds batchDone listening and its changes are not overwritten.
    m_job->start();
}

void TicketsPanel::batchDone()
{
    // Cleared first, so busy() is already false for whoever hears batchFinished. The job is the
    // sender of the signal being handled, hence deleteLater; it can still be read below.
    TicketBatchJob *job = std::exchange(m_job, nullptr);
    job->deleteLater();
    m_make->setEnabled(true);
    m_progress->setVisible(false);
    m_model->refresh();
    if (job->handedOutUnsold())
        QFile::remove(m_sheet); // its PINs open nothing
    // A failure is told to the operator; a success goes to the log, if there is one, with the
    // price to two decimals: 12.5 as 12.50.
    if (!job->succeeded()) {
        m_context.prompter->tell(QStringLiteral("No tickets were made: ") + job->error(), TITLE,
                                 Prompter::Icon::Critical);
    } else if (m_context.log) {
        m_context.log->LogWindow(QStringLiteral("Tickets sold -> %1 of %2 minutes at %3")
                                     .arg(job->terms().count)
                                     .arg(job->terms().minutes)
                                     .arg(QString::number(job->terms().price, 'f', 2)));
    }
    // Comes last and after failures too, so a listener may begin the next batch from here.
    Q_EMIT batchFinished();
}

void TicketsPanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    // Disabling the panel disables its form and grid with it, but does not stop a batch already
    // running. The inventory setting plays no part.
    setEnabled(rights.isChief());
}

} // namespace kuv
