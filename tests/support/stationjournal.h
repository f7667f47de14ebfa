#pragma once

// What a dry-run station program shows its customer, read from its journal (standard
// error): the lines that take its lock screen down or put it up. The journal says so at the
// very moment, even while nothing of the station reaches the server.

#include <QString>

#include <initializer_list>

struct JournalMarker {
    const char *text;
    bool inUse; // the line opens the station; otherwise it locks it
};

inline const std::initializer_list<JournalMarker> &journalMarkers()
{
    static const std::initializer_list<JournalMarker> MARKERS{
        {"carrying out START ", true},
        {"carrying out RESUME ", true},
        {"login accepted: countdown of", true},
        {"carrying out LOCK ", false},
        {"carrying out UNLOCK ", false},
        {"countdown over after", false},
        {"locked at the server's word", false},
        // The member's logout locks the station before it asks the server anything.
        {"script: trigger mnuLogout", false},
    };
    return MARKERS;
}

// Whether the last of those lines opened the station.
inline bool journalShowsInUse(const QString &journal)
{
    qsizetype latest = -1;
    bool inUse = false;
    for (const JournalMarker &marker : journalMarkers()) {
        const qsizetype at = journal.lastIndexOf(QLatin1String(marker.text));
        if (at > latest) {
            latest = at;
            inUse = marker.inUse;
        }
    }
    return inUse;
}

// Whether any of those lines opened the station.
inline bool journalOpens(const QString &journal)
{
    for (const JournalMarker &marker : journalMarkers()) {
        if (marker.inUse && journal.contains(QLatin1String(marker.text)))
            return true;
    }
    return false;
}
