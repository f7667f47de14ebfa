/*
 * Condenses a station's row and link into the mark, column text and tooltip of the grid. The
 * link's state decides first; only an online station that has reported what it shows is compared
 * with its row.
 */
#include "server/stations/stationlinkview.h"

#include "server/stations/stationcorrection.h"

#include <QStringList>

namespace kuv {

namespace {

using State = StationLink::State;

QString heardText(const StationLink &link)
{
    QStringList parts{QStringLiteral("Link: ") + link.summary()};
    if (link.lastHeard.isValid())
        parts.append(QStringLiteral("last heard ") + link.lastHeard.toString(QStringLiteral("HH:mm:ss")));
    // The seconds left and the user are details of what the station shows, so they appear only
    // together with it.
    if (link.shows) {
        QString shows = QStringLiteral("shows ") + StationStateReport::showsText(*link.shows);
        if (link.secondsLeft)
            shows += QStringLiteral(", %1 s left").arg(*link.secondsLeft);
        if (!link.who.isEmpty())
            shows += QStringLiteral(", ") + link.who;
        parts.append(shows);
    }
    if (link.clockOffsetSeconds)
        parts.append(QStringLiteral("clock %1%2 s")
                         .arg(*link.clockOffsetSeconds >= 0 ? QStringLiteral("+") : QString())
                         .arg(*link.clockOffsetSeconds));
    return parts.join(QStringLiteral("; "));
}

} // namespace

StationLinkView stationLinkView(const PcRow &row, const StationLink &link)
{
    // Text and tooltip are filled in before the state is looked at, so the early returns need only
    // set the mark.
    StationLinkView view{LinkMark::None, link.summary(), heardText(link)};
    switch (link.state) {
    case State::Offline:
        view.mark = LinkMark::Offline;
        return view;
    case State::Refusing:
        view.mark = LinkMark::Refusing;
        return view;
    case State::Unknown:
        return view;
    case State::Online:
        break;
    }
    // The grid does not read the pause setting: a paused usage is left as it is.
    const std::optional<Disagreement> disagreement =
        link.shows ? stationDisagreement(row, *link.shows, PauseLocks::No) : std::nullopt;
    // Only the column text names the disagreement; the tooltip keeps the plain summary beside what
    // the station shows.
    if (disagreement) {
        view.mark = LinkMark::Disagreeing;
        view.text += QStringLiteral(", ") + disagreementText(*disagreement);
    }
    return view;
}

} // namespace kuv
