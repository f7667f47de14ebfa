#pragma once

#include <QObject>
#include <QString>

#include <functional>

class BillingTab;
class ChargeDescriptions;
class QTabWidget;
class QWidget;
struct ServerContext;

// What the console prepares when the operator switches to a tab. Entering "Billing" opens
// the selected station's bill. Entering "Administration" returns the administrators grid to
// its first row, re-reads the price list and shows the request listener's address in
// `TxtServerIP`; "Database Configuration" shows how many stations are connected for a login
// (`Label15`) and empties the member chooser `DataComboMember`; "Client Utilities" shows
// the selected station in `lblMiscHostName` and empties `lstProgramRunning`; "Reports" sets
// `RptCalendar` to now. A control that the console does not hold yet is skipped, and so
// is a value whose source has not been set.
class ConsoleTabPreparations : public QObject
{
    Q_OBJECT
public:
    static inline const QString CONNECTED_CLIENTS_SUFFIX =
        QStringLiteral(" Connected Clients Requesting for Login");

    ConsoleTabPreparations(QWidget &console, QTabWidget &tabs, BillingTab &billing,
                           ChargeDescriptions &descriptions, ServerContext &context);

    // The request listener's address (its `ServerIP`) and its number of open connections.
    void setServerAddressSource(std::function<QString()> source) { m_serverAddress = std::move(source); }
    void setConnectionCountSource(std::function<int()> source) { m_connectionCount = std::move(source); }

    void prepare(int tabIndex);

private:
    void prepareAdministration();
    void prepareDatabaseConfiguration();
    void prepareClientUtilities();
    void prepareReports();

    QWidget &m_console;
    BillingTab &m_billing;
    ChargeDescriptions &m_descriptions;
    ServerContext &m_context;
    std::function<QString()> m_serverAddress;
    std::function<int()> m_connectionCount;
};
