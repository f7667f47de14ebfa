/*
 * Builds the billing page and connects its controls to a Bill, which holds the amounts and decides
 * what may be saved or deleted. Entering the tab opens the bill of the selected station and
 * showBill redraws the page from it; later changes arrive through totalsChanged and refresh the
 * totals alone. The cash field drives the change line and, with Enter, the save. saveBill runs the
 * save, then the receipt, then at most one message. Errors reach the user through tell.
 */
#include "server/console/billingtab.h"

#include "common/numbermask.h"
#include "common/val.h"
#include "server/console/chargecelldelegate.h"
#include "server/billing/billarithmetic.h"
#include "server/billing/chargedescriptions.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/keysound.h"
#include "server/console/receiptoutput.h"
#include "server/billing/usageacknowledgement.h"
#include "server/core/prompter.h"
#include "server/shifts/shiftdesk.h"
#include "server/core/servercontext.h"
#include "server/stations/rates.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

namespace {

const QString ZERO_AMOUNT = QStringLiteral("0.00");
const QString OTHERS_DESCRIPTION_PROMPT = QStringLiteral("Others Description");

// Returns the widget with its own type, so creating, naming and assigning fit into one expression.
template<typename Widget>
Widget *named(Widget *widget, const char *objectName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

QLabel *amountLabel(const char *objectName, QWidget *parent)
{
    auto *label = named(new QLabel(ZERO_AMOUNT, parent), objectName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(120);
    return label;
}

QTableView *grid(const char *objectName, QWidget *parent)
{
    auto *view = named(new QTableView(parent), objectName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QString amountText(const std::optional<Money> &amount, NumberMask mask)
{
    // A missing amount gives an empty label, not 0.00, so a total that cannot be worked out is not
    // taken for zero.
    return amount ? amount->text(mask) : QString();
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void emphasise(QLabel *label, int extraPoints)
{
    // The font is copied, changed and set again, because a label hands out its font as a constant
    // reference.
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + extraPoints);
    label->setFont(font);
}

} // namespace

// m_bill is built from *m_posting, so the class has to declare m_posting before m_bill: members
// are initialised in the order of declaration, not in the order of this list.
BillingTab::BillingTab(ServerContext &context, ChargeDescriptions &descriptions,
                       std::unique_ptr<InventoryPosting> posting, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_descriptions(descriptions)
    , m_posting(std::move(posting))
    , m_bill(context, descriptions, *m_posting)
    , m_sounds(new KeySoundPlayer(context.programFolder, this))
{
    setObjectName(QStringLiteral("BillingTab"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildStationHeader());
    auto *body = new QHBoxLayout;
    auto *lists = new QVBoxLayout;
    lists->addWidget(buildUsageArea(), 1);
    lists->addWidget(buildOthersArea(), 1);
    body->addLayout(lists, 1);
    body->addWidget(buildPaymentPanel());
    layout->addLayout(body, 1);
    // Comes after the build methods, since it connects the widgets they create.
    connectControls();
    // The descriptions were loaded before the tab existed, so their reset was not heard here and
    // the first fill is made directly.
    refillDescriptions();
    // Start-up fills the default rate from the same setting as every entry into the tab.
    m_ratePerHour->setText(Rates::DefaultRatePerHr(m_context.cafe));
}

BillingTab::~BillingTab() = default;

QWidget *BillingTab::buildStationHeader()
{
    auto *header = new QFrame(this);
    header->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(header);
    row->addWidget(new QLabel(QStringLiteral("Computer Name :"), header));
    m_hostName = named(new QLabel(header), "txtHostName");
    emphasise(m_hostName, 4);
    row->addWidget(m_hostName);
    row->addSpacing(40);
    row->addWidget(new QLabel(QStringLiteral("Login Name :"), header));
    m_member = named(new QLabel(header), "txtMember");
    emphasise(m_member, 2);
    row->addWidget(m_member);
    row->addStretch(1);
    return header;
}

QWidget *BillingTab::buildUsageArea()
{
    auto *area = new QGroupBox(QStringLiteral("USAGE"), this);
    auto *layout = new QVBoxLayout(area);
    m_usageGrid = grid("grdUsage", area);
    m_usageGrid->setModel(&m_bill.usage());
    m_usageGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This call sets the mode of all columns, so it must precede the next one, which makes an
    // exception of the Start column. Stretching the last section, turned on by grid, is switched
    // off so that Start alone takes the spare width.
    m_usageGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_usageGrid->horizontalHeader()->setSectionResizeMode(UnpaidUsageModel::Start, QHeaderView::Stretch);
    m_usageGrid->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(m_usageGrid);
    return area;
}

QWidget *BillingTab::buildOthersArea()
{
    auto *area = new QGroupBox(QStringLiteral("OTHERS"), this);
    auto *layout = new QVBoxLayout(area);
    auto *chooser = new QHBoxLayout;
    m_othersDesc = named(new QComboBox(area), "cboOthersDesc");
    m_othersDesc->setEditable(true);
    // The user may type a description that is not in the list; NoInsert keeps Enter from adding it
    // to the choices.
    m_othersDesc->setInsertPolicy(QComboBox::NoInsert);
    m_othersDesc->setMinimumWidth(260);
    chooser->addWidget(m_othersDesc, 1);
    m_addOthers = named(new QPushButton(QStringLiteral("&Add Others"), area), "cmdAddOthers");
    chooser->addWidget(m_addOthers);
    m_deleteOthers = named(new QPushButton(QStringLiteral("&Delete Others"), area), "cmdDelOthers");
    chooser->addWidget(m_deleteOthers);
    layout->addLayout(chooser);

    m_othersGrid = grid("grdOTHERS", area);
    // With the inventory in use the descriptions in the charge rows are locked against editing;
    // they can be typed over only without it.
    m_bill.charges().setDescriptionEditable(!m_context.inventoryInUse);
    m_othersGrid->setModel(&m_bill.charges());
    m_othersGrid->setItemDelegate(new ChargeCellDelegate(m_bill.charges(), m_othersGrid));
    // Any key starts editing in a cell, so an amount can be typed over without a double click
    // first.
    m_othersGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed);
    m_othersGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_othersGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_othersGrid->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(m_othersGrid);
    return area;
}

QWidget *BillingTab::buildPaymentPanel()
{
    auto *panel = new QGroupBox(this);
    panel->setMinimumWidth(330);
    auto *layout = new QVBoxLayout(panel);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    m_usageTotal = amountLabel("lblUsageTotal", panel);
    form->addRow(QStringLiteral("Usage Total :"), m_usageTotal);
    m_othersTotal = amountLabel("lblOthersTotal", panel);
    form->addRow(QStringLiteral("Others Total :"), m_othersTotal);
    // The rows' own amounts and this line add up to the total, which is a whole number.
    m_rounding = amountLabel("lblRounding", panel);
    m_roundingCaption = new QLabel(BillArithmetic::ROUNDING_LINE + QStringLiteral(" :"), panel);
    form->addRow(m_roundingCaption, m_rounding);
    form->addRow(separator(panel));
    m_total = amountLabel("lblTotal", panel);
    emphasise(m_total, 6);
    form->addRow(QStringLiteral("Total :"), m_total);
    m_advancePayment = amountLabel("lblAdvancePayment", panel);
    form->addRow(QStringLiteral("Advance Payment :"), m_advancePayment);
    form->addRow(separator(panel));
    m_cashReceived = named(new QLineEdit(ZERO_AMOUNT, panel), "txtCashReceived");
    m_cashReceived->setAlignment(Qt::AlignRight);
    QFont cashFont = m_cashReceived->font();
    cashFont.setPointSize(cashFont.pointSize() + 4);
    m_cashReceived->setFont(cashFont);
    form->addRow(QStringLiteral("Cash Received :"), m_cashReceived);
    // The object name speaks of cash received, but the label shows the change; the entry field is
    // txtCashReceived.
    m_change = amountLabel("lblCashReceived", panel);
    emphasise(m_change, 4);
    form->addRow(QStringLiteral("[Change(+)/Balance(-) ]"), m_change);
    layout->addLayout(form);
    layout->addStretch(1);

    auto *rate = new QFormLayout;
    m_ratePerHour = named(new QLineEdit(ZERO_AMOUNT, panel), "txtRatePerHour");
    m_ratePerHour->setAlignment(Qt::AlignRight);
    rate->addRow(QStringLiteral("Default Rate/Hour :"), m_ratePerHour);
    layout->addLayout(rate);
    m_saveBill = named(new QPushButton(QStringLiteral("&Bill/Print"), panel), "cmdSaveBill");
    m_saveBill->setMinimumHeight(40);
    layout->addWidget(m_saveBill);
    return panel;
}

void BillingTab::connectControls()
{
    // The filter sees key presses before the field does, which gives the sound for each key and
    // lets Enter save the bill.
    m_cashReceived->installEventFilter(this);
    // textEdited is sent for user input only, so the setText calls in this class do not come back
    // into onCashEdited; textChanged below is sent for both.
    connect(m_cashReceived, &QLineEdit::textEdited, this, &BillingTab::onCashEdited);
    // The change follows every edit of the cash field, typed, pasted or refused.
    connect(m_cashReceived, &QLineEdit::textChanged, this, &BillingTab::showChange);
    connect(m_saveBill, &QPushButton::clicked, this, &BillingTab::saveBill);
    connect(m_addOthers, &QPushButton::clicked, this, &BillingTab::addOthers);
    connect(m_deleteOthers, &QPushButton::clicked, this, &BillingTab::deleteOthers);
    connect(m_usageGrid, &QAbstractItemView::clicked, this, &BillingTab::acknowledgeFinishedUsage);
    connect(m_usageGrid, &QAbstractItemView::activated, this, &BillingTab::acknowledgeFinishedUsage);
    connect(&m_bill, &Bill::totalsChanged, this, &BillingTab::showTotals);
    connect(&m_bill.charges(), &OtherChargesModel::refused, this, &BillingTab::tell);
    // Both signals are needed: a requery resets the model, while an edited description changes its
    // data in place.
    connect(&m_descriptions, &QAbstractItemModel::modelReset, this, &BillingTab::refillDescriptions);
    connect(&m_descriptions, &QAbstractItemModel::dataChanged, this, &BillingTab::refillDescriptions);
}

void BillingTab::open()
{
    // m_selected may be empty, and the bill is opened all the same, so the page then shows what
    // the bill holds without a station.
    m_bill.open(m_selected);
    showBill();
    // A missing total after opening means that the amounts do not fit into Money. The message
    // comes after showBill, so the page is already up to date behind it.
    if (!m_bill.total())
        tell(Money::OUT_OF_RANGE_MESSAGE);
}

void BillingTab::showBill()
{
    // Cash can be entered and the usage grid used only while the station is idle; the delete and
    // save buttons ask the bill itself.
    const bool idle = m_bill.stationUse() == StationUse::Idle;
    m_member->setText(m_bill.member());
    m_cashReceived->setEnabled(idle);
    // Read from the settings again each time, so a rate typed into the field lasts only until the
    // bill is next shown.
    m_ratePerHour->setText(Rates::DefaultRatePerHr(m_context.cafe));
    m_cashReceived->clear();
    // Cleared along with the field; otherwise a refused amount on the new bill would bring back
    // the cash text of the previous one.
    m_lastCashText.clear();
    m_advancePayment->setText(m_bill.advancePayment().text(NumberMask::Fixed2));
    m_usageGrid->setEnabled(idle);
    m_deleteOthers->setEnabled(m_bill.chargesCanBeDeleted());
    m_saveBill->setEnabled(m_bill.canBeSaved());
    m_hostName->setText(m_bill.stationNumber());
    // Last, because it works out the change from the cash field, which has been emptied by now.
    showTotals();
}

void BillingTab::showTotals()
{
    m_usageTotal->setText(amountText(m_bill.usageTotal(), NumberMask::Fixed2));
    m_othersTotal->setText(amountText(m_bill.othersTotal(), NumberMask::Fixed2));
    m_total->setText(amountText(m_bill.total(), NumberMask::Fixed2));
    // A rounding that cannot be worked out is treated as zero and hides its line.
    const Money rounding = m_bill.rounding().value_or(Money());
    m_rounding->setText(rounding.text(NumberMask::Fixed2));
    // Rows that add up to 15.75 under a total of 16.00 show 0.25 here; rows that already give a
    // whole number leave the line hidden.
    m_rounding->setVisible(rounding != Money());
    m_roundingCaption->setVisible(rounding != Money());
    showChange();
}

void BillingTab::showChange()
{
    // Reads the field's current text, so it serves both an edit of the cash and a change of the
    // totals.
    m_change->setText(amountText(m_bill.change(m_cashReceived->text()),
                                 NumberMask::Fixed2NoLeadingZero));
}

void BillingTab::refillDescriptions()
{
    // The prompt is used for the first fill only, when there are neither entries nor text. Later
    // refills keep what the user has typed, which has to be saved here because clear empties the
    // edit field too.
    const QString typed = m_othersDesc->count() == 0 && m_othersDesc->currentText().isEmpty()
        ? OTHERS_DESCRIPTION_PROMPT
        : m_othersDesc->currentText();
    // Keeps the list's signals quiet while it passes through its empty and half-filled states.
    const QSignalBlocker blocker(m_othersDesc);
    m_othersDesc->clear();
    for (const ChargeDescription &entry : m_descriptions.entries())
        m_othersDesc->addItem(entry.description);
    // Adding the first entry makes it current, so the choice is taken back. This has to happen
    // before setEditText, because changing the index also replaces the edit text.
    m_othersDesc->setCurrentIndex(-1);
    m_othersDesc->setEditText(typed);
}

bool BillingTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cashReceived && event->type() == QEvent::KeyPress)
        onCashKey(static_cast<QKeyEvent *>(event)->key());
    // The key is passed on, so the field still handles it after the sound or the save.
    return QWidget::eventFilter(watched, event);
}

void BillingTab::onCashKey(int key)
{
    m_sounds->play(keySoundFor(key));
    // Enter calls saveBill directly and so bypasses the button's disabled state, which is why it
    // is checked here. saveBill disables the button first, so another Enter during a save does
    // nothing.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_saveBill->isEnabled())
        saveBill();
}

// An amount beyond what a bill can hold is refused as it is typed, never wrapped.
void BillingTab::onCashEdited(const QString &text)
{
    if (Money::fromDouble(Val(text))) {
        // Remembers the last text that fits. If one more digit makes the amount too large, the
        // field goes back to the text before that digit; a refused paste is undone as a whole.
        m_lastCashText = text;
        return;
    }
    m_cashReceived->setText(m_lastCashText);
    tell(Money::OUT_OF_RANGE_MESSAGE);
}

void BillingTab::saveBill()
{
    // Blocks a second save while this one runs, as messages and the receipt may let events
    // through; the last line sets the button again from the bill's state.
    m_saveBill->setEnabled(false);
    const SaveResult result = m_bill.save(m_cashReceived->text());
    // Shown from the save's own result, so the label matches what was saved even if the bill has
    // changed since.
    if (result.change)
        m_change->setText(result.change->text(NumberMask::Fixed2NoLeadingZero));
    // The usage just billed can no longer be acknowledged by a click; showBill decides about the
    // grid again when the bill is next opened.
    if (result.outcome == SaveOutcome::Saved)
        m_usageGrid->setEnabled(false);
    // Issued as soon as the save returns, before any message, so the receipt does not wait for the
    // user to answer one.
    if (result.receipt)
        issueReceipt(m_context, *result.receipt);
    // A message from the save takes precedence. The notice about saving outside a shift appears
    // only for a saved bill that has nothing else to report.
    if (!result.message.isEmpty())
        tell(result.message);
    else if (result.outcome == SaveOutcome::Saved
             && ShiftDesk(m_context.cafe, *m_context.clock).savesOutsideShift())
        tell(ShiftDesk::OUTSIDE_SHIFT_MESSAGE);
    m_saveBill->setEnabled(m_bill.canBeSaved());
}

void BillingTab::addOthers()
{
    QString error;
    // A refusal without an error text is passed over in silence.
    if (!m_bill.addCharge(m_othersDesc->currentText(), &error) && !error.isEmpty())
        tell(error);
    // Done after a failed attempt too, so any existing charge leaves the first row selected for
    // editing or deletion.
    if (m_bill.charges().rowCount() > 0)
        m_othersGrid->setCurrentIndex(m_bill.charges().index(0, 0));
}

void BillingTab::deleteOthers()
{
    const QModelIndex current = m_othersGrid->currentIndex();
    // Without a current row there is nothing to delete and no message is given.
    if (!current.isValid())
        return;
    QString error;
    if (!m_bill.deleteCharge(current.row(), &error) && !error.isEmpty())
        tell(error);
}

void BillingTab::acknowledgeFinishedUsage()
{
    // The work is done for the selected station as a whole; which usage row was clicked plays no
    // part.
    if (!m_selected)
        return;
    QString error;
    // The qualifier is needed because the method of the same name hides the free function. Success
    // is announced through stationsChanged, so the station grid can refresh; false without an
    // error text gives no message.
    if (kuv::acknowledgeFinishedUsage(m_context, *m_selected, &error))
        Q_EMIT stationsChanged();
    else if (!error.isEmpty())
        tell(error);
}

QString BillingTab::defaultRateText() const
{
    // Returns the field as it stands, including a rate typed over the default and not checked
    // here.
    return m_ratePerHour->text();
}

void BillingTab::tell(const QString &message) const
{
    // Without a prompter the message is dropped, so callers must not rely on the user having seen
    // it.
    if (m_context.prompter)
        m_context.prompter->tell(message, QStringLiteral("Billing"), Prompter::Icon::Exclamation);
}

void BillingTab::tabEntered()
{
    // The bill is opened afresh on every entry, which also discards any cash typed before the tab
    // was left.
    open();
}

} // namespace kuv
