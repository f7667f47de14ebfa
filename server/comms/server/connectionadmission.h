#pragma once

#include <QHostAddress>

#include <vector>

namespace kuv {

// Who gets a listener's next connection when its caps are reached. A connection that has
// not yet brought a whole request (it sent nothing, or half a request) holds its slot only
// until somebody needs it: a new connection from the same address takes the place of that
// address's oldest such connection, so a program beside a station cannot lock that station
// out; with every slot taken, a new connection takes the place of the oldest such
// connection of the address that holds the most, so a flood from many addresses cannot lock
// out the others. Connections with a request under way never give way.
struct HeldConnection {
    int index = 0;
    QHostAddress peer; // plain: an IPv4 peer as a.b.c.d, never ::ffff:a.b.c.d
    quint64 serial = 0; // the order of accepting
    bool answering = false; // a whole request is under way
};

struct ConnectionCaps {
    int perAddress = 0;
    int overall = 0;
};

struct Admission {
    enum class Verdict { Admit, AdmitInPlaceOf, Refuse };
    Verdict verdict = Verdict::Admit;
    int givesWay = 0; // AdmitInPlaceOf: the connection that is closed for the new one
};

Admission admitConnection(const std::vector<HeldConnection> &held, const QHostAddress &peer,
                          ConnectionCaps caps);

} // namespace kuv
