#include "server/console/frmquickbill.h"

#include "server/console/dialogtitle.h"
#include "server/console/receiptoutput.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace kuv {

namespace {

const QString TITLE = QStringLiteral("Quick Bill");
const QString ZERO_AMOUNT = QStringLiteral("0.00");

} // namespace

frmQuickBill::frmQuickBill(ServerContext &context, StationOperations &operations,
                           const ConsoleInputs &inputs, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_bill(context, operations)
    , m_inputs(inputs)
    , m_tickHold(std::make_unique<TickHold>(*context.tick))
{
    setObjectName(OBJECT_NAME);
    setWindowTitle(TITLE);
    keepTitleWhole(*this);
    setModal(true);
    buildControls();
}

// Defined here because the header only declares TickHold, and destroying the unique_ptr needs the
// complete type. A dialog whose load() failed never reaches done(), so its hold ends here.
frmQuickBill::~frmQuickBill() = default;

void frmQuickBill::buildControls()
{
    auto *form = new QFormLayout;
    m_hostName = new QLabel(this);
    m_ratePerHour = new QLineEdit(ZERO_AMOUNT, this);
    m_ratePerHour->setReadOnly(true);
    m_usageTotal = new QLabel(ZERO_AMOUNT, this);
    m_total = new QLabel(ZERO_AMOUNT, this);
    m_rounding = new QLabel(ZERO_AMOUNT, this);
    m_earlier = new QLabel(this);
    m_advancePayment = new QLabel(ZERO_AMOUNT, this);
    m_cashReceived = new QLineEdit(ZERO_AMOUNT, this);
    m_change = new QLabel(this);
    m_saveBill = new QPushButton(QStringLiteral("&Bill/Print"), this);
    const std::pair<QWidget *, const char *> names[] = {
        {m_hostName, "txtHostName"},
        {m_ratePerHour, "txtRatePerHour"},
        {m_usageTotal, "lblUsageTotal"},
        {m_total, "lblTotal"},
        {m_rounding, "lblRounding"},
        {m_earlier, "lblEarlierUsage"},
        {m_advancePayment, "lblAdvancePayment"},
        {m_cashReceived, "txtCashReceived"},
        {m_change, "lblCashReceived"},
        {m_saveBill, "cmdSaveBill"},
    };
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));
    form->addRow(m_hostName);
    form->addRow(QStringLiteral("Default Rate/Hour :"), m_ratePerHour);
    form->addRow(m_earlier);
    form->addRow(QStringLiteral("Usage Total :"), m_usageTotal);
    form->addRow(QStringLiteral("Rounding :"), m_rounding);
    form->addRow(QStringLiteral("Total :"), m_total);
    form->addRow(QStringLiteral("Advance Payment :"), m_advancePayment);
    form->addRow(QStringLiteral("Cash Received :"), m_cashReceived);
    form->addRow(QStringLiteral("[Change(+)/Balance(-) ]"), m_change);

    m_saveBill->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_saveBill);

    m_cashReceived->installEventFilter(this);
    // The change follows every edit of the cash field.
    connect(m_cashReceived, &QLineEdit::textChanged, this, &frmQuickBill::showChange);
    connect(m_saveBill, &QPushButton::clicked, this, &frmQuickBill::saveBill);
}

bool frmQuickBill::load(qint64 stationId)
{
    QString error;
    const std::optional<QuickBillFigures> figures = m_bill.open(stationId, &error);
    if (!figures) {
        if (!error.isEmpty())
            m_context.prompter->tell(error, TITLE);
        return false;
    }
    m_hostName->setText(figures->hostName);
    m_ratePerHour->setText(figures->defaultRate);
    m_cashReceived->clear();
    m_advancePayment->setText(figures->advancePayment.text(NumberMask::Fixed2));
    m_saveBill->setEnabled(figures->saveButtonEnabled);
    // The usage to the cent, and the rounding to the whole-number total, add up to the total.
    m_usageTotal->setText(
        figures->usageTotal.minus(figures->rounding).value_or(figures->usageTotal).text(NumberMask::Fixed2));
    m_rounding->setText(figures->rounding.text(NumberMask::Fixed2));
    m_total->setText(figures->total().text(NumberMask::Fixed2));
    // Older unpaid usage of the station is settled with this bill: it is said first.
    m_earlier->setText(figures->earlier.isEmpty()
                           ? QString()
                           : QStringLiteral("Includes %1 earlier unpaid usage(s) of this station")
                                 .arg(figures->earlier.size()));
    m_earlier->setVisible(!figures->earlier.isEmpty());
    showChange();
    return true;
}

void frmQuickBill::showChange()
{
    const std::optional<Money> change = m_bill.change(m_cashReceived->text());
    m_change->setText(change ? change->text(NumberMask::Fixed2NoLeadingZero) : QString());
}

// The receipt, the change and the message are each optional and handled independently. The dialog
// is accepted whatever the outcome, so a caller has to read lastOutcome() to learn how the save
// went; the dialog's result code does not tell.
void frmQuickBill::saveBill()
{
    const QuickBillResult result = m_bill.save(m_cashReceived->text(), m_inputs);
    m_outcome = result.outcome;
    if (result.receipt)
        issueReceipt(m_context, *result.receipt);
    if (result.change) {
        m_change->setText(result.change->text(NumberMask::Fixed2NoLeadingZero));
        m_saveBill->setEnabled(false);
    }
    if (!result.message.isEmpty())
        m_context.prompter->tell(result.message, TITLE, Prompter::Icon::Exclamation);
    accept();
}

// The hold is dropped before QDialog::done() emits finished(), so slots on that signal already
// find it gone. Only the constructor takes a hold, which makes one object good for one showing.
void frmQuickBill::done(int result)
{
    // However the window closes, the tick runs again.
    m_tickHold.reset();
    QDialog::done(result);
}

bool frmQuickBill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cashReceived && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the main key and Enter the one on the keypad. The true below keeps the key
        // from going on to the field and the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            saveBill();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kuv
