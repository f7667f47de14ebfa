/*
 * Lets the logged-in user open a shift with a float, close it with the counted cash, and view
 * shift reports. The panel keeps no accounts of its own: it asks ShiftDesk, passing the current
 * user's name, and shows either the result or the error it gets back. refresh reloads the state
 * line and the table, and leaves behind m_openId, which closeShift acts on, and m_shifts, which
 * viewReport looks rows up in.
 */
#include "server/console/shiftspanel.h"

#include "common/clock.h"
#include "server/console/formbesidegrid.h"
#include "server/console/reportwindow.h"
#include "server/core/db/sqldialect.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/shifts/shiftdesk.h"
#include "server/shifts/shiftreport.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace kuv {

namespace {

const QString TITLE = QStringLiteral("Shifts");
const QStringList COLUMNS = {QStringLiteral("Shift"),    QStringLiteral("Administrator"),
                             QStringLiteral("Opened"),   QStringLiteral("Closed"),
                             QStringLiteral("Float"),    QStringLiteral("Counted")};

// Returns the widget with its own type, so that it can be made, named and stored in one
// expression.
template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A missing amount gives an empty cell, so a shift without a count is not shown as having counted
// 0.00.
QString amountText(const std::optional<Money> &amount)
{
    return amount ? amount->text(NumberMask::Fixed2) : QString();
}

// The order must match COLUMNS, since showShifts takes a text's position in this list as its
// column number.
QStringList cells(const Shift &shift)
{
    return {QString::number(shift.id), shift.admin, toDbDateTime(shift.opened),
            shift.isOpen() ? QStringLiteral("open") : toDbDateTime(shift.closed),
            amountText(shift.openingFloat), amountText(shift.counted)};
}

} // namespace

ShiftsPanel::ShiftsPanel(ServerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_desk(std::make_unique<ShiftDesk>(context.cafe, *context.clock, context.log))
{
    setObjectName(QStringLiteral("ShiftsPanel"));
    m_state = named(new QLabel(this), "lblShiftState");
    m_float = named(new QLineEdit(this), "txtOpeningFloat");
    m_counted = named(new QLineEdit(this), "txtCountedCash");
    m_open = named(new QPushButton(QStringLiteral("&Open Shift"), this), "cmdOpenShift");
    m_close = named(new QPushButton(QStringLiteral("&Close Shift"), this), "cmdCloseShift");
    auto *report = named(new QPushButton(QStringLiteral("View Shift Report"), this), "cmdViewShiftReport");
    connect(m_open, &QPushButton::clicked, this, &ShiftsPanel::openShift);
    connect(m_close, &QPushButton::clicked, this, &ShiftsPanel::closeShift);
    connect(report, &QPushButton::clicked, this, &ShiftsPanel::viewReport);

    m_grid = named(new QTableWidget(0, int(COLUMNS.size()), this), "grdShifts");
    m_grid->setHorizontalHeaderLabels(COLUMNS);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *form = new QFormLayout;
    form->addRow(m_state);
    form->addRow(QStringLiteral("Opening float :"), m_float);
    form->addRow(m_open);
    form->addRow(QStringLiteral("Cash counted :"), m_counted);
    form->addRow(m_close);
    form->addRow(report);
    layOutFormBesideGrid(this, TITLE, form, m_grid);
    // Comes last, because refresh writes to the label, the buttons and the table made above.
    refresh();
}

ShiftsPanel::~ShiftsPanel() = default;

QString ShiftsPanel::user() const
{
    return m_context.session ? m_context.session->userName : ConsoleSession::NOBODY;
}

void ShiftsPanel::tell(const QString &message) const
{
    if (m_context.prompter)
        m_context.prompter->tell(message, TITLE, Prompter::Icon::Exclamation);
}

// Another user may have logged in since the last visit, and both the listed shifts and the state
// of Close Shift are worked out for user().
void ShiftsPanel::tabEntered()
{
    refresh();
}

void ShiftsPanel::refresh()
{
    showCurrent();
    showShifts();
}

void ShiftsPanel::showCurrent()
{
    // Forgotten before the read, so that a failed one leaves no stale shift to close: the buttons
    // then keep their earlier state, but closeShift returns at once.
    m_openId.reset();
    const Result<std::optional<Shift>> open = m_desk->current();
    if (!open) {
        m_state->setText(QStringLiteral("The shifts could not be read: ") + open.error());
        return;
    }
    m_open->setEnabled(!*open);
    // `*open` is the optional inside the result. has_value has to be tested first, as `**open`
    // must not be reached when no shift is open.
    m_close->setEnabled(open->has_value() && ShiftDesk::maySee(user(), **open));
    if (!*open) {
        m_state->setText(QStringLiteral("No shift is open: bills saved now are counted in the next shift."));
        return;
    }
    m_openId = (*open)->id;
    // The id fills %1 first; the two-text arg then fills %2 and %3 in one pass, so a percent sign
    // in the administrator's name is not taken for a placeholder.
    QString text = QStringLiteral("Shift %1 of %2 open since %3.")
                       .arg((*open)->id)
                       .arg((*open)->admin, toDbDateTime((*open)->opened));
    // When the account is not given for this user, the sentence stands without amounts and no
    // error is shown.
    if (const Result<ShiftAccount> account = m_desk->currentAccount(user()))
        text += QStringLiteral(" Float %1, cash expected %2.")
                    .arg(amountText(account->shift.openingFloat), amountText(account->figures.expected));
    m_state->setText(text);
}

void ShiftsPanel::showShifts()
{
    const Result<QList<Shift>> shifts = m_desk->list(user(), m_context.clock->now().date());
    // Table row and list index must stay the same, because viewReport uses the row number to find
    // the shift. A failed read empties both.
    m_shifts = shifts ? *shifts : QList<Shift>();
    m_grid->setRowCount(int(m_shifts.size()));
    for (int row = 0; row < m_shifts.size(); ++row) {
        const QStringList texts = cells(m_shifts[row]);
        for (int column = 0; column < texts.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

void ShiftsPanel::openShift()
{
    // Text that typedCash does not accept stays in the box to be corrected, and the desk is not
    // asked.
    const std::optional<Money> openingFloat = ShiftDesk::typedCash(m_float->text());
    if (!openingFloat)
        return tell(QStringLiteral("Type the cash in the drawer as the opening float, like 500.00."));
    if (const Result<Shift> opened = m_desk->open(user(), *openingFloat); !opened)
        tell(opened.error());
    m_float->clear();
    refresh();
}

void ShiftsPanel::closeShift()
{
    // Empty when no shift is open or the last read failed.
    if (!m_openId)
        return;
    const std::optional<Money> counted = ShiftDesk::typedCash(m_counted->text());
    if (!counted)
        return tell(QStringLiteral("A shift is closed with the cash counted in the drawer: type it, like 680.00."));
    const Result<ShiftAccount> closed = m_desk->close(user(), *m_openId, *counted);
    if (!closed)
        return tell(closed.error());
    m_counted->clear();
    // The panel is brought up to date before the message box appears. The message takes its
    // figures from `closed`, since refresh has already replaced m_openId and m_shifts.
    refresh();
    tell(QStringLiteral("Shift %1 closed. Expected %2, counted %3, difference %4.")
             .arg(closed->shift.id)
             .arg(amountText(closed->figures.expected), amountText(closed->shift.counted),
                  amountText(closed->difference())));
}

void ShiftsPanel::viewReport()
{
    const int row = m_grid->currentRow();
    QList<ShiftAccount> accounts;
    QString title;
    // With three shifts listed, rows 0 to 2 pick one shift, whose account is read anew by its id.
    // Without a current cell the row is -1, and the report covers all the accounts the desk gives
    // for today.
    if (row >= 0 && row < m_shifts.size()) {
        const Result<ShiftAccount> one = m_desk->account(user(), m_shifts[row].id);
        if (!one)
            return tell(one.error());
        accounts = {*one};
        title = shiftReportTitle(one->shift);
    } else {
        const QDate day = m_context.clock->now().date();
        const Result<QList<ShiftAccount>> all = m_desk->dayAccounts(user(), day);
        if (!all)
            return tell(all.error());
        accounts = *all;
        title = dayShiftReportTitle(day);
    }
    // Made at the first view and used again afterwards; as its parent, the panel deletes it.
    if (!m_window)
        m_window = new ReportWindow(QStringLiteral("frmPrtShift"), *m_context.prompter, this);
    m_window->showReport(reportDefinition(ReportLayoutId::PrtShift).ownCaption + QLatin1Char(' ') + title,
                         std::make_shared<const ReportContent>(shiftReport(accounts, title)));
}

} // namespace kuv
