#include "server/console/clientutilitiestab.h"

#include "server/console/abortconnectingbutton.h"
#include "server/comms/clientchannel.h"
#include "server/comms/programlists.h"
#include "server/comms/remotecommands.h"
#include "server/comms/securitysettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kuv {

using namespace Qt::StringLiterals;

namespace {

// Forwards the remaining arguments to the widget's constructor. Callers pass the parent last,
// which gives Qt the ownership of the returned widget.
template<typename Widget, typename... Args>
Widget *named(const QString &objectName, Args &&...args)
{
    auto *widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(objectName);
    return widget;
}

// There are two such boxes, one for remote control and one for security settings, and each sender
// must pass its own.
WalkScope scopeOf(const QCheckBox *all)
{
    return all->isChecked() ? WalkScope::All : WalkScope::SelectedOnly;
}

} // namespace

ClientUtilitiesTab::ClientUtilitiesTab(RemoteCommands &commands, SecuritySettings &settings,
                                       ProgramLists &programs, ClientChannel &channel,
                                       SelectedStation selectedStation, QWidget *parent)
    : QWidget(parent)
    , m_commands(commands)
    , m_settings(settings)
    , m_programs(programs)
    , m_selectedStation(std::move(selectedStation))
{
    auto *layout = new QGridLayout(this);
    auto *selected = new QVBoxLayout;
    selected->addWidget(new QLabel(u"Currently Selected Computer "_s, this));
    m_selected = named<QLabel>(u"lblMiscHostName"_s, this);
    selected->addWidget(m_selected);
    selected->addWidget(new AbortConnectingButton(channel, this));
    selected->addStretch(1);
    // Where the key every station needs comes from: it is never shown here.
    auto *keyHint = new QLabel(u"Station key: run \"kuv --station-key\" on the server and copy "
                               "what it prints to each station's /var/lib/kuv-client/station.key "
                               "(owner kuv-station, mode 600)."_s,
                               this);
    keyHint->setWordWrap(true);
    keyHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    selected->addWidget(keyHint);
    layout->addLayout(selected, 0, 0);
    layout->addWidget(buildRemoteControl(), 0, 1);
    layout->addWidget(buildSecuritySettings(), 0, 2);
    layout->addWidget(buildProgramList(), 1, 1);
    layout->addWidget(buildRunningPrograms(), 1, 2);

    connect(&channel, &ClientChannel::walkRunningChanged, this, &ClientUtilitiesTab::setWalkRunning);
    connect(&programs, &ProgramLists::endTaskFinished, m_endTask, [this] { m_endTask->setEnabled(true); });
    connect(&commands, &RemoteCommands::programListReloadEnabledChanged, m_reload,
            &QPushButton::setEnabled);
    connect(&programs, &ProgramLists::runningProgramsChanged, this, [this](const QStringList &titles) {
        m_running->clear();
        m_running->addItems(titles);
    });
}

QWidget *ClientUtilitiesTab::buildRemoteControl()
{
    auto *box = new QGroupBox(u"Remote Control"_s, this);
    auto *layout = new QVBoxLayout(box);
    m_controls = named<QListWidget>(u"lstSendControl"_s, box);
    // Rows follow the order of controlEntries(), and sendControl() passes on nothing but the row
    // number. Sorting this list or adding a row of its own would make a click send a different
    // command.
    for (const ControlEntry &entry : controlEntries())
        m_controls->addItem(entry.listText);
    // No command is chosen until the operator picks one: a click on "Send Control" alone
    // must not shut every station down.
    m_controls->setCurrentRow(-1);
    m_allClients = named<QCheckBox>(u"chkAllClient"_s, u"All"_s, box);
    m_sendControl = named<QPushButton>(u"cmdSendControl"_s, u"Send Control"_s, box);
    layout->addWidget(m_controls);
    layout->addWidget(m_allClients);
    layout->addWidget(m_sendControl);
    connect(m_sendControl, &QPushButton::clicked, this, &ClientUtilitiesTab::sendControl);
    return box;
}

QWidget *ClientUtilitiesTab::buildSecuritySettings()
{
    auto *box = new QGroupBox(u"Security Settings"_s, this);
    auto *layout = new QVBoxLayout(box);
    m_securityList = named<QListWidget>(u"lstSecuritySetting"_s, box);
    // As with the control list, the row number is what identifies the setting later, so the order
    // must stay that of securitySettings().
    for (const SecuritySetting &setting : securitySettings())
        m_securityList->addItem(setting.listText);
    // Neither button is checked at first, and sendSetting() reports that as SettingChoice::None.
    // Sharing one parent box makes the two exclude each other.
    m_enable = named<QRadioButton>(u"optEnable"_s, u"Enable"_s, box);
    m_disable = named<QRadioButton>(u"optDisable"_s, u"Disable"_s, box);
    m_allSecurity = named<QCheckBox>(u"chkSecurityAllClient"_s, u"All"_s, box);
    m_sendSetting = named<QPushButton>(u"cmdSecuritySend"_s, u"Send Setting"_s, box);
    auto *options = new QHBoxLayout;
    options->addWidget(m_enable);
    options->addWidget(m_disable);
    options->addWidget(m_allSecurity);
    layout->addWidget(m_securityList);
    layout->addLayout(options);
    layout->addWidget(m_sendSetting);
    connect(m_sendSetting, &QPushButton::clicked, this, &ClientUtilitiesTab::sendSetting);
    return box;
}

QWidget *ClientUtilitiesTab::buildProgramList()
{
    auto *box = new QGroupBox(u"Client Allowed Program"_s, this);
    auto *layout = new QFormLayout(box);
    m_label = named<QLineEdit>(u"txtlabel"_s, box);
    m_directory = named<QLineEdit>(u"txtDirectory"_s, box);
    m_fileName = named<QLineEdit>(u"txtProgFilename"_s, box);
    m_addProgram = named<QPushButton>(u"cmdSendProgLine"_s, u"Add Program"_s, box);
    m_clearPrograms = named<QPushButton>(u"cmdClearProgList"_s, u"Clear All Client Allowed Program"_s, box);
    m_reload = named<QPushButton>(u"cmdReload"_s, u"Reload Client Program List"_s, box);
    layout->addRow(u"Label"_s, m_label);
    layout->addRow(u"Default Directory"_s, m_directory);
    layout->addRow(u"Program Filename"_s, m_fileName);
    layout->addRow(m_addProgram);
    layout->addRow(m_clearPrograms);
    layout->addRow(m_reload);
    connect(m_addProgram, &QPushButton::clicked, this, &ClientUtilitiesTab::addProgram);
    connect(m_clearPrograms, &QPushButton::clicked, this, &ClientUtilitiesTab::clearProgramList);
    connect(m_reload, &QPushButton::clicked, this, &ClientUtilitiesTab::reloadProgramList);
    return box;
}

QWidget *ClientUtilitiesTab::buildRunningPrograms()
{
    auto *box = new QGroupBox(u"Running Program"_s, this);
    auto *layout = new QVBoxLayout(box);
    m_running = named<QListWidget>(u"lstProgramRunning"_s, box);
    m_listPrograms = named<QPushButton>(u"cmdListProg"_s, u"List Program"_s, box);
    m_endTask = named<QPushButton>(u"cmdEndTask"_s, u"End Task"_s, box);
    layout->addWidget(m_running);
    layout->addWidget(m_listPrograms);
    layout->addWidget(m_endTask);
    connect(m_listPrograms, &QPushButton::clicked, this, &ClientUtilitiesTab::listPrograms);
    connect(m_endTask, &QPushButton::clicked, this, &ClientUtilitiesTab::endTask);
    return box;
}

// Reads the remote control group's box, not the security one. The quick-access menu uses this too,
// so ticking "All" here widens the menu's commands as well.
WalkScope ClientUtilitiesTab::remoteControlScope() const
{
    return scopeOf(m_allClients);
}

// The label itself is the stored selection: commands go out with the name the operator sees, even
// if the grid's current row has changed since the label was filled.
QString ClientUtilitiesTab::selectedComputer() const
{
    return m_selected->text();
}

void ClientUtilitiesTab::showSelectedComputer()
{
    const std::optional<PcRow> station = m_selectedStation();
    // With no station selected the label is emptied, so that no earlier name is left for
    // selectedComputer() to return.
    m_selected->setText(station ? station->pcNo : QString());
}

void ClientUtilitiesTab::sendControl()
{
    // The row is -1 while no command is picked; it is passed on as it is, and SendControl gets to
    // decide about it.
    m_commands.SendControl(m_controls->currentRow(), scopeOf(m_allClients), selectedComputer());
}

void ClientUtilitiesTab::sendSetting()
{
    const SettingChoice choice = m_enable->isChecked()    ? SettingChoice::Enable
                                 : m_disable->isChecked() ? SettingChoice::Disable
                                                          : SettingChoice::None;
    // With no current entry, -1 stands for the missing row, the same value that the control list
    // gives by itself.
    const QListWidgetItem *entry = m_securityList->currentItem();
    m_settings.SendSetting(entry ? m_securityList->row(entry) : -1, choice, scopeOf(m_allSecurity),
                           selectedComputer());
}

// Shared frame of the program actions that need an address. The station is looked up afresh on
// each click, and without one nothing is sent and the button is left alone. The button is disabled
// around the call, so a second click cannot start the same action again if events are handled
// while the first is still sending.
void ClientUtilitiesTab::sendToSelected(QPushButton *button,
                                        const std::function<void(const QString &ip)> &send)
{
    const std::optional<PcRow> station = m_selectedStation();
    if (!station)
        return;
    button->setEnabled(false);
    send(station->ip);
    button->setEnabled(true);
}

void ClientUtilitiesTab::addProgram()
{
    // The three texts go as typed: a station may need the spaces.
    sendToSelected(m_addProgram, [this](const QString &ip) {
        m_programs.addProgram(ip, m_label->text(), m_directory->text(), m_fileName->text());
    });
}

void ClientUtilitiesTab::clearProgramList()
{
    sendToSelected(m_clearPrograms, [this](const QString &ip) { m_programs.clearProgramList(ip); });
}

void ClientUtilitiesTab::reloadProgramList()
{
    sendToSelected(m_reload, [this](const QString &ip) { m_programs.reloadProgramList(ip); });
}

void ClientUtilitiesTab::listPrograms()
{
    // This only sends the request; the titles are filled in by the runningProgramsChanged handler
    // set up in the constructor.
    sendToSelected(m_listPrograms, [this](const QString &ip) { m_programs.listPrograms(ip); });
}

void ClientUtilitiesTab::endTask()
{
    // The button comes back when the station has been asked for its list again.
    const QListWidgetItem *title = m_running->currentItem();
    if (m_programs.endTask(title ? title->text() : QString()))
        m_endTask->setEnabled(false);
}

void ClientUtilitiesTab::showEvent(QShowEvent *event)
{
    // A change of the grid's selection is not signalled to this tab, so the name is read again
    // whenever the page becomes visible.
    showSelectedComputer();
    QWidget::showEvent(event);
}

// "Abort Connecting" on this tab stays usable, which is why only the tab bar is locked.
void ClientUtilitiesTab::setWalkRunning(bool running)
{
    m_sendControl->setEnabled(!running);
    m_sendSetting->setEnabled(!running);
    // Climbs the parents to the nearest tab widget and stops there, so an outer one would stay
    // usable. If the tab sits in none, only the two send buttons are locked.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
            tabs->tabBar()->setEnabled(!running);
            break;
        }
    }
}

void ClientUtilitiesTab::tabEntered()
{
    if (const std::optional<PcRow> station = m_selectedStation())
        m_selected->setText(station->pcNo);
    // The titles come from an earlier listing, perhaps of another station, so they are dropped on
    // entry and endTask() cannot pick one of them.
    m_running->clear();
}

} // namespace kuv
