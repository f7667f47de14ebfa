#pragma once

#include "server/web/stationlistcache.h"

#include <QString>
#include <QStringList>

namespace kuv {

class StationOperations;
class WebForm;
struct PcRow;
struct ServerContext;

// The web console's station page: every station with its times and amounts, and the button
// bar with which a web user starts, stops, transfers or edits the selected station. The
// actions run the console's own station operations with the web user as administrator.
class WebStationPage
{
public:
    WebStationPage(ServerContext &context, StationOperations &operations);

    // Runs the action the form asks for on its selected station; "" when all went well or
    // nothing was asked, otherwise a short message for the page (also when the station is
    // busy in a transfer and the action follows it).
    QString runAction(const WebForm &form, const QString &user);

    // The page body in pieces: the button bar, one piece for the free stations' options,
    // the table heading and one piece per station. token stands in the hidden password.
    QStringList pieces(const QString &user, const QString &token, const QString &message) const;

private:
    // The free stations' options, the table heading and a row per station.
    QString stationRows() const;
    QString startStation(const PcRow &row, const WebForm &form, const QString &user);
    QString updateChanges(const PcRow &row, const WebForm &form);

    ServerContext &m_context;
    StationOperations &m_operations;
    mutable StationListCache m_rows;
};

} // namespace kuv
