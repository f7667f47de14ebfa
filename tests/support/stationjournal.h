#pragma once

// What a dry-run station program shows its customer, read from its journal (standard
// error): the last line that took its lock screen down or put it up. The journal says so at
// the very moment, even while nothing of the station reaches the server.

#include <QString>

#include <initializer_list>

inline bool journalShowsInUse(const QString &journal)
{
    struct Marker {
        const char *text;
        bool inUse;
    };
    static const std::initializer_list<Marker> MARKERS{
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
    qsizetype latest = -1;
    bool inUse = false;
    for (const Marker &marker : MARKERS) {
        const qsizetype at = journal.lastIndexOf(QLatin1String(marker.text));
        if (at > latest) {
            latest = at;
            inUse = marker.inUse;
        }
    }
    return inUse;
}
