#pragma once

#include "server/console/consolepanel.h"

#include "server/core/databasesettings.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ctlReg;

namespace kuv {

// The Database Configuration tab: the connection settings of the account and the inventory
// database, each in its own frame with its own Save button, under the label `Label15` that
// shows how many stations are connected for a login. Saving writes the registry store
// only; the connections are opened from these settings at the next start of the server.
class DatabaseConfigTab : public QWidget, public ConsolePanel
{
    Q_OBJECT

public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    void tabEntered() override;
    // The number of stations waiting on a login, shown each time the tab is entered.
    void setConnectionCountSource(std::function<int()> source) { m_connectionCount = std::move(source); }
    // objectName of the account frame, for the console's rights table.
    static inline const QString ACCOUNT_FRAME_NAME = QStringLiteral("fraAccountDatabaseSetting");
    static inline const QString INVENTORY_FRAME_NAME = QStringLiteral("fraInvtDatabaseSetting");
    // objectName of the label that shows the connections requesting a login.
    static inline const QString CONNECTED_CLIENTS_NAME = QStringLiteral("Label15");
    static inline const QString CONNECTED_CLIENTS_SUFFIX =
        QStringLiteral(" Connected Clients Requesting for Login");

    explicit DatabaseConfigTab(ctlReg &registry, QWidget *parent = nullptr);

    // Shows the settings a database was opened with and disables that frame's Save button,
    // so only the administrator's later edits enable it.
    void showSettings(OptionalDatabase which, const DatabaseSettings &settings);

    // What the frame's controls hold now.
    DatabaseSettings settings(OptionalDatabase which) const;

    // Writes the frame's settings to the registry store and disables its Save button.
    void save(OptionalDatabase which);

private:
    struct Frame {
        QGroupBox *box = nullptr;
        QComboBox *kind = nullptr;
        QLineEdit *name = nullptr;
        QLineEdit *login = nullptr;
        QLineEdit *password = nullptr;
        QPushButton *saveButton = nullptr;
    };

    struct FrameNames {
        QString box, title, kind, name, login, password, saveButton, saveCaption;
    };

    Frame buildFrame(const FrameNames &names);
    const Frame &frame(OptionalDatabase which) const;

    ctlReg &m_registry;
    Frame m_account;
    Frame m_inventory;
    std::function<int()> m_connectionCount;
    QLabel *m_connected = nullptr;
};

} // namespace kuv
