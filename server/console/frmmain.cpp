#include "server/console/frmmain.h"

#include "common/clock.h"
#include "common/dateformats.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/console/databaseconfigtab.h"
#include "server/core/helpfile.h"
#include "server/core/servercontext.h"
#include "server/core/db/serverregistry.h"
#include "server/core/soundswitch.h"
#include "server/core/statustext.h"
#include "server/core/tickinterval.h"
#include "server/core/ticktimer.h"
#include "server/core/windowplacement.h"
#include "server/console/clientlogintab.h"
#include "server/console/consolepanel.h"
#include "server/console/globalvariablespanel.h"
#include "server/console/rateschedulepanel.h"
#include "server/console/ratespanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShortcut>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace kuv {

namespace {

const char *const TAB_CAPTIONS[] = {
    "Client Login", "Billing", "Administration", "Database Configuration",
    "Reports", "Client Utilities", "About", "Log Window", "Members",
};
// What each tab holds, shown over its caption.
const char *const TAB_TIPS[] = {
    "The stations: start, stop, transfer and the current bill",
    "Bills, other charges and receipts",
    "Rates, the rate schedule, tickets, administrators and settings",
    "Where the members' and the inventory's databases are",
    "Daily and monthly reports",
    "Station programs and updates",
    "About this program",
    "What the server did, newest first",
    "The members' accounts and their prepaid minutes",
};
const char *const TAB_NAMES[] = {
    "tabClientLogin", "tabBilling", "tabAdministration", "tabDatabaseConfiguration",
    "tabReports", "tabClientUtilities", "tabAbout", "tabLogWindow", "tabMembers",
};

// The console's size where nothing is stored, cut to the screen's free area: a counter
// computer's 1366x768 screen, filled, shows the station grid's columns without scrolling.
const QSize PREFERRED_SIZE(1366, 768);
// Until a window manager has framed the console, room for the common frames: openbox's
// bottom edge, for one, is 5 pixels.
constexpr int FRAME_MARGIN = 8;
constexpr int TITLE_BAR_HEIGHT = 32;
const QString GEOMETRY_VALUE = QStringLiteral("ConsoleGeometry");

// "x,y,width,height"
QString geometryText(const QRect &place)
{
    return QStringLiteral("%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
}

// Reads what geometryText() writes: "100,80,1100,760" gives a window at 100,80 of 1100 by 760.
// Empty text, a wrong number of parts such as "100,80,1100", or a part that is no integer gives a
// null rectangle, whose isValid() is false.
QRect geometryFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// A page taller than a small screen's console scrolls instead of pushing the window, its
// Close button and its status bar, off the screen.
QScrollArea *scrolled(QWidget *page)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

QLabel *namedLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

frmMain::frmMain(ServerContext &context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmMain"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(buildHeader());
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buildButtonRow());
    setCentralWidget(central);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("myStatusbar"));
    setStatusBar(m_statusBar);

    // Must come before connectServices(), which uses the log, slider and sound box created by the
    // tab builders.
    buildTabs();
    connectServices();
    resize(PREFERRED_SIZE);
}

QWidget *frmMain::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    m_userName = namedLabel(QStringLiteral("lblUsername"), ConsoleSession::NOBODY, header);
    row->addWidget(m_userName);
    row->addStretch(1);
    m_largeTime = namedLabel(QStringLiteral("lblLargeTime"), QString(), header);
    QFont clockFont = m_largeTime->font();
    clockFont.setPointSize(clockFont.pointSize() * 2);
    clockFont.setBold(true);
    m_largeTime->setFont(clockFont);
    m_largeTime->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the click on the clock is caught in eventFilter().
    m_largeTime->installEventFilter(this);
    row->addWidget(m_largeTime);
    return header;
}

QWidget *frmMain::buildButtonRow()
{
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->addStretch(1);
    auto *logout = new QPushButton(QStringLiteral("Log &Out"), buttons);
    logout->setObjectName(QStringLiteral("cmdLogout"));
    logout->setToolTip(QStringLiteral("Log out and hide the console"));
    connect(logout, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT logoutRequested();
    });
    row->addWidget(logout);
    auto *help = new QPushButton(QStringLiteral("Help"), buttons);
    help->setObjectName(QStringLiteral("cmdhelp"));
    connect(help, &QPushButton::clicked, this, &frmMain::openHelp);
    row->addWidget(help);
    auto *close = new QPushButton(QStringLiteral("&Close"), buttons);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setToolTip(QStringLiteral("Close server"));
    connect(close, &QPushButton::clicked, this, [this] {
        rememberPlace();
        Q_EMIT closeRequested();
    });
    row->addWidget(close);
    return buttons;
}

void frmMain::buildTabs()
{
    for (int index = 0; index <= int(ConsoleTab::Members); ++index) {
        QWidget *page = nullptr;
        switch (ConsoleTab(index)) {
        case ConsoleTab::ClientLogin:
            page = m_clientLogin = new ClientLoginTab(m_context);
            break;
        case ConsoleTab::Administration:
            page = buildAdministrationTab();
            break;
        case ConsoleTab::DatabaseConfiguration:
            page = m_databaseConfig = new DatabaseConfigTab(*m_context.registry);
            break;
        case ConsoleTab::About:
            page = buildAboutTab();
            break;
        case ConsoleTab::LogWindow:
            page = buildLogTab();
            break;
        case ConsoleTab::Members:
            // The members' frame at the top, as the other tabs hold theirs.
            page = new QWidget;
            (new QVBoxLayout(page))->addStretch(1);
            break;
        default:
            page = new QWidget;
            new QVBoxLayout(page);
            break;
        }
        page->setObjectName(QString::fromLatin1(TAB_NAMES[index]));
        m_tabs->addTab(scrolled(page), QString::fromLatin1(TAB_CAPTIONS[index]));
        m_tabs->setTabToolTip(index, QString::fromLatin1(TAB_TIPS[index]));
    }
    follow(ConsoleTab::ClientLogin, m_clientLogin);
    follow(ConsoleTab::DatabaseConfiguration, m_databaseConfig);
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmMain::tellTabEntered);
}

QWidget *frmMain::buildAdministrationTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    m_sound = new QCheckBox(QStringLiteral("Enable Sound"), page);
    m_sound->setObjectName(QStringLiteral("chkSound"));
    layout->addWidget(m_sound);

    auto *sliderRow = new QHBoxLayout;
    m_sliderLabel = namedLabel(QStringLiteral("Label25"), QStringLiteral("Timer Update in Seconds :"), page);
    sliderRow->addWidget(m_sliderLabel);
    m_slider = new QSlider(Qt::Horizontal, page);
    m_slider->setObjectName(QStringLiteral("Slider1"));
    // Setting the range can move the slider's value. valueChanged is connected later, in
    // connectServices(), so this does not count as a change of the tick interval.
    m_slider->setRange(TickInterval::SLIDER_MIN_SECONDS, TickInterval::SLIDER_MAX_SECONDS);
    m_slider->setTickPosition(QSlider::TicksBelow);
    // The spacing of the marks under the slider, in seconds; it does not touch the tick timer.
    m_slider->setTickInterval(5);
    sliderRow->addWidget(m_slider, 1);
    layout->addLayout(sliderRow);

    auto *grids = new QHBoxLayout;
    // Kept in a member because onSliderMoved() has to refresh it.
    m_globalVariables = new GlobalVariablesPanel(m_context.cafe, page);
    QWidget *const panels[] = {m_globalVariables, new RatesPanel(m_context, page),
                               new RateSchedulePanel(m_context, page)};
    for (QWidget *panel : panels) {
        grids->addWidget(panel);
        follow(ConsoleTab::Administration, panel);
    }
    layout->addLayout(grids, 1);
    return page;
}

QWidget *frmMain::buildAboutTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    m_programCaption = namedLabel(QStringLiteral("lblProgramCaption"), QString(), page);
    m_programCaption->setAlignment(Qt::AlignCenter);
    QFont captionFont = m_programCaption->font();
    captionFont.setPointSize(captionFont.pointSize() + 6);
    captionFont.setBold(true);
    m_programCaption->setFont(captionFont);
    layout->addWidget(m_programCaption);
    m_ownerCaption = namedLabel(QStringLiteral("lblOwner"), QString(), page);
    m_ownerCaption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_ownerCaption);
    // addPanel() recognises this closing stretch and puts panels in front of it.
    layout->addStretch(1);
    return page;
}

QWidget *frmMain::buildLogTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_log = new QTreeWidget(page);
    m_log->setObjectName(QStringLiteral("lstViewLog"));
    m_log->setColumnCount(2);
    m_log->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Message")});
    m_log->setRootIsDecorated(false);
    m_log->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_log);
    return page;
}

void frmMain::connectServices()
{
    // The café core starts before the console: what it logged meanwhile is shown first.
    const auto show = [this](const ActivityLog::Entry &entry) {
        // The log's own time text runs date and time together; the list keeps them apart.
        m_log->insertTopLevelItem(0, new QTreeWidgetItem({logTimeShown(entry.at), entry.message}));
    };
    for (const ActivityLog::Entry &entry : m_context.log->entries())
        show(entry);
    connect(m_context.log, &ActivityLog::cleared, m_log, &QTreeWidget::clear);
    connect(m_context.log, &ActivityLog::entryAdded, this, show);
    connect(m_context.status, &StatusText::changed, this, [this](const QString &text) {
        if (text.isEmpty())
            m_statusBar->clearMessage();
        else
            m_statusBar->showMessage(text);
    });
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setObjectName(QStringLiteral("shortcutHelp"));
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &frmMain::openHelp);
    // The next and previous tab from any control of the window, a grid or a box included.
    const struct {
        QKeySequence keys;
        int step;
    } tabKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                   {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                   {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto &tabKey : tabKeys) {
        auto *shortcut = new QShortcut(tabKey.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int step = tabKey.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { switchTab(step); });
    }
    connect(m_slider, &QSlider::valueChanged, this, &frmMain::onSliderMoved);
    connect(m_sound, &QCheckBox::toggled, this, &frmMain::onSoundToggled);

    m_largeTime->setText(clockTextShort(m_context.clock->now().time()));
    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("TimerDisplay"));
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &frmMain::showClock);
    m_clockTimer->start();
}

QWidget *frmMain::tab(ConsoleTab which) const
{
    auto *scroll = qobject_cast<QScrollArea *>(m_tabs->widget(int(which)));
    return scroll ? scroll->widget() : nullptr;
}

// A panel goes before a closing stretch, otherwise at the end. On the About page the layout holds
// stretch, caption, owner, stretch: count is 4, the last item is a spacer, and the panel is
// inserted at 3. In an empty layout last is -1 and the panel goes in at 0.
void frmMain::addPanel(ConsoleTab which, QWidget *panel)
{
    if (auto *box = qobject_cast<QBoxLayout *>(tab(which)->layout())) {
        const int last = box->count() - 1;
        const bool endsInStretch = last >= 0 && box->itemAt(last)->spacerItem();
        box->insertWidget(endsInStretch ? last : box->count(), panel);
    }
    follow(which, panel);
}

void frmMain::follow(ConsoleTab which, QWidget *panel)
{
    // ConsolePanel is no QObject, so the cast goes across from the widget by dynamic_cast. A plain
    // widget yields null and is not recorded; it gets neither rights nor tab entries.
    if (dynamic_cast<ConsolePanel *>(panel))
        m_panels.append({which, panel});
}

void frmMain::applyRights(const ConsoleRights &rights, InventoryUse inventory)
{
    for (const PlacedPanel &placed : std::as_const(m_panels)) {
        // The cast of a null widget pointer gives null, so such an entry is passed over.
        if (auto *panel = dynamic_cast<ConsolePanel *>(placed.widget.data()))
            panel->applyRights(rights, inventory);
    }
}

// Runs when the current tab changes, so choosing the tab already in front tells nobody.
void frmMain::tellTabEntered(int index)
{
    for (const PlacedPanel &placed : std::as_const(m_panels)) {
        if (int(placed.tab) != index)
            continue;
        if (auto *panel = dynamic_cast<ConsolePanel *>(placed.widget.data()))
            panel->tabEntered();
    }
}

void frmMain::setProgramCaption(const QString &caption)
{
    setWindowTitle(caption);
    m_programCaption->setText(caption);
}

void frmMain::setOwnerCaption(const QString &owner)
{
    m_ownerCaption->setText(owner);
}

void frmMain::setUserName(const QString &userName)
{
    m_userName->setText(userName);
}

void frmMain::showTickInterval(int intervalMs)
{
    // Showing the stored interval is no move of the administrator's: nothing is written.
    m_showingTickInterval = true;
    const int seconds = TickInterval::sliderSeconds(intervalMs);
    m_slider->setValue(seconds);
    // Set here as well, because onSliderMoved() returns early while the flag is up, and setValue()
    // emits nothing if the value is unchanged.
    m_sliderLabel->setText(TickInterval::sliderCaption(seconds));
    m_showingTickInterval = false;
}

// The blocker keeps setChecked() from reaching onSoundToggled(), which would write the value just
// shown back to the registry. The announcer therefore has to be told directly.
void frmMain::showSoundSwitch(bool on)
{
    const QSignalBlocker blocker(m_sound);
    m_sound->setChecked(on);
    m_context.announcer->setSoundOn(on);
}

void frmMain::onSliderMoved(int seconds)
{
    if (m_showingTickInterval)
        return;
    // The pause object lives until the function returns, so the new interval is set and the panels
    // are updated within its lifetime.
    TickPause pause(*m_context.tick);
    m_context.tick->setInterval(TickInterval::applySliderSeconds(m_context.cafe, seconds));
    m_sliderLabel->setText(TickInterval::sliderCaption(seconds));
    // The global variables panel works on the same café object that applySliderSeconds() was
    // given, so it is refreshed after that call.
    m_globalVariables->refresh();
}

void frmMain::onSoundToggled(bool on)
{
    // Stored at once rather than when the box loses the focus, so that a switch changed just
    // before the console closes is not forgotten.
    m_context.announcer->setSoundOn(on);
    SoundSwitch::write(*m_context.registry, on);
}

void frmMain::showClock()
{
    // The time is read afresh from the clock and not counted up, so a late or missed timeout
    // leaves no lasting error.
    m_largeTime->setText(clockText(m_context.clock->now().time()));
}

void frmMain::openHelp()
{
    HelpFile::open(m_context.programFolder);
}

// Announces the date together with the time text the label shows at that moment. The release is
// consumed by returning true; other events take the normal way through the base class.
bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_largeTime && event->type() == QEvent::MouseButtonRelease) {
        m_context.announcer->AnnounceDateAndTime(usDate(m_context.clock->now().date()),
                                                 m_largeTime->text());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open; what happens next is up to the receiver of
    // closeRequested().
    event->ignore();
    rememberPlace();
    Q_EMIT closeRequested();
}

void frmMain::hideEvent(QHideEvent *event)
{
    rememberPlace();
    QMainWindow::hideEvent(event);
}

// Adding count keeps the sum from going negative: with 8 tabs, a step of -1 from index 0 gives (0
// - 1 + 8) % 8 = 7, and a step of 1 from 7 gives 0. The loop tries at most count tabs, so it ends
// with the current tab unchanged if none is open to switching, as when the whole tab bar is
// disabled.
void frmMain::switchTab(int step)
{
    const int count = m_tabs->count();
    int index = m_tabs->currentIndex();
    // Disabled tabs (while a walk runs, or by the login's rights) are passed over.
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step + count) % count;
        if (m_tabs->isTabEnabled(index) && m_tabs->tabBar()->isEnabled()) {
            m_tabs->setCurrentIndex(index);
            return;
        }
    }
}

void frmMain::placeOnScreen()
{
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    if (screenArea.isValid())
        placeWithin(screenArea);
}

void frmMain::placeWithin(const QRect &screenArea)
{
    const QRect stored =
        m_context.registry ? geometryFromText(ServerRegistry::read(*m_context.registry, GEOMETRY_VALUE))
                           : QRect();
    // The window manager's frame goes around the window: leave room for it.
    const QMargins frame = frameMargins();
    const QRect available = screenArea.adjusted(frame.left(), frame.top(), -frame.right(), -frame.bottom());
    setGeometry(openingGeometry(stored, PREFERRED_SIZE, available));
}

QMargins frmMain::frameMargins() const
{
    // The window manager's frame around the console as it is now: the window's own margins,
    // asked of the window system, where the widget's may still be those of before the frame.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!frame.isNull())
        return frame;
    return QMargins(FRAME_MARGIN, TITLE_BAR_HEIGHT, FRAME_MARGIN, FRAME_MARGIN);
}

void frmMain::rememberPlace()
{
    // Called as the window is hidden or closed, so from a window that was shown.
    const QRect place = normalGeometry();
    // An invalid place is not written, which leaves the previously stored one standing.
    if (!m_context.registry || !place.isValid())
        return;
    ServerRegistry::write(*m_context.registry, GEOMETRY_VALUE, geometryText(place));
}

} // namespace kuv
