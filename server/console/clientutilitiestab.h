#pragma once

#include "server/console/consolepanel.h"

#include "server/comms/clientchannel.h"
#include "server/stations/pcrow.h"

#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kuv {

class ClientChannel;
class ProgramLists;
class RemoteCommands;
class SecuritySettings;

// The console's "Client Utilities" tab: the currently selected computer; "Remote Control"
// with the Send Control list, "All" and "Send Control"; the security settings with "Enable",
// "Disable", "All" and "Send Setting"; the allowed-program controls; the running programs
// with "List Program" and "End Task"; and "Abort Connecting". It reads the operator's choices
// and hands them to the operations. While a walk over the stations runs, the console's tab
// bar and both walk buttons are disabled.
class ClientUtilitiesTab : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void tabEntered() override;
    // The station selected in the station grid, read when a button is pressed.
    using SelectedStation = std::function<std::optional<PcRow>()>;

    ClientUtilitiesTab(RemoteCommands &commands, SecuritySettings &settings,
                       ProgramLists &programs, ClientChannel &channel,
                       SelectedStation selectedStation, QWidget *parent = nullptr);

    // The name shown as the currently selected computer.
    QString selectedComputer() const;
    // Whether "Remote Control"'s "All" box is ticked: every station, else the selected one.
    WalkScope remoteControlScope() const;

public Q_SLOTS:
    void showSelectedComputer();
    void sendControl();
    void sendSetting();
    void addProgram();
    void clearProgramList();
    void reloadProgramList();
    void listPrograms();
    void endTask();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildRemoteControl();
    QWidget *buildSecuritySettings();
    QWidget *buildProgramList();
    QWidget *buildRunningPrograms();
    void setWalkRunning(bool running);
    // Runs `send` for the selected station with `button` disabled meanwhile.
    void sendToSelected(QPushButton *button, const std::function<void(const QString &ip)> &send);

    RemoteCommands &m_commands;
    SecuritySettings &m_settings;
    ProgramLists &m_programs;
    SelectedStation m_selectedStation;
    QLabel *m_selected = nullptr;
    QListWidget *m_controls = nullptr;
    QCheckBox *m_allClients = nullptr;
    QPushButton *m_sendControl = nullptr;
    QListWidget *m_securityList = nullptr;
    QRadioButton *m_enable = nullptr;
    QRadioButton *m_disable = nullptr;
    QCheckBox *m_allSecurity = nullptr;
    QPushButton *m_sendSetting = nullptr;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_directory = nullptr;
    QLineEdit *m_fileName = nullptr;
    QPushButton *m_addProgram = nullptr;
    QPushButton *m_clearPrograms = nullptr;
    QPushButton *m_reload = nullptr;
    QListWidget *m_running = nullptr;
    QPushButton *m_listPrograms = nullptr;
    QPushButton *m_endTask = nullptr;
};

} // namespace kuv
