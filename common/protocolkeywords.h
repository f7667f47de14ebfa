#pragma once

#include <QLatin1String>

// Every keyword and fixed text that travels between the server, the stations and the
// station updaters. Keywords are upper case and compared case-sensitively.
namespace Keyword {

// Requests (station to server, TCP) and their field tags.
inline constexpr QLatin1String LOGIN("LOGIN");
inline constexpr QLatin1String LOGOUT("LOGOU");
inline constexpr QLatin1String REQUEST("REQUE");
inline constexpr QLatin1String LOGME("LOGME");
// The customer at the station calls the staff to the station.
inline constexpr QLatin1String CALL("CALLS");
inline constexpr QLatin1String COMPUTERIP("COMPUTERIP");
inline constexpr QLatin1String PASSWORD("PASSWORD");

// Replies to requests (server to station, TCP).
inline constexpr QLatin1String START_TAG("START");
inline constexpr QLatin1String LOGOUT_DONE("LOGOUTKO");
inline constexpr QLatin1String LOGIN_CHECK_PASSED("LOGMECHK");
inline constexpr QLatin1String REQUEST_NOTED("REQUESTM");
inline constexpr QLatin1String LOCK_THIS("LOCKTHIS");
inline constexpr QLatin1String CALL_NOTED("CALLNOTE");
inline constexpr QLatin1String FILLER("WAAYLANG");
// The password part of the refusal reply: no member types this, so the echo never matches.
inline constexpr QLatin1String REFUSAL_MARKER("tobi$$kelunrod$$mu$$sef$$ro");

// Commands to the station program (server to station, UDP).
inline constexpr QLatin1String START("START");
inline constexpr QLatin1String LOCK("LOCK");
inline constexpr QLatin1String UNLOCK("UNLOCK");
inline constexpr QLatin1String SHUTDOWN("SHUTDOWN");
inline constexpr QLatin1String RESTART("RESTART");
inline constexpr QLatin1String REFRESH("REFRESH");
inline constexpr QLatin1String LOGINENABLE("LOGINENABLE");
inline constexpr QLatin1String FREEZEALLWINDOW("FREEZEALLWINDOW");
inline constexpr QLatin1String UNFREEZEALLWINDOW("UNFREEZEALLWINDOW");
inline constexpr QLatin1String PROXYENABLE("PROXYENABLE");
inline constexpr QLatin1String PROXYDISABLE("PROXYDISABLE");
inline constexpr QLatin1String NETSETENABLE("NETSETENABLE");
inline constexpr QLatin1String NETSETDISABLE("NETSETDISABLE");
inline constexpr QLatin1String ENABLERESTRICTRUN("ENABLERESTRICTRUN");
inline constexpr QLatin1String DISABLERESTRICTRUN("DISABLERESTRICTRUN");
inline constexpr QLatin1String ENABLEHIDECONTROLPANEL("ENABLEHIDECONTROLPANEL");
inline constexpr QLatin1String DISABLEHIDECONTROLPANEL("DISABLEHIDECONTROLPANEL");
inline constexpr QLatin1String ENABLEHIDEDRIVES("ENABLEHIDEDRIVES");
inline constexpr QLatin1String DISABLEHIDEDRIVES("DISABLEHIDEDRIVES");
inline constexpr QLatin1String ENABLENOSAVEDESKTOP("ENABLENOSAVEDESKTOP");
inline constexpr QLatin1String DISABLENOSAVEDESKTOP("DISABLENOSAVEDESKTOP");
inline constexpr QLatin1String ENABLEPRINTERCONTROL("ENABLEPRINTERCONTROL");
inline constexpr QLatin1String DISABLEPRINTERCONTROL("DISABLEPRINTERCONTROL");
inline constexpr QLatin1String ADDPROG("ADDPROG");
inline constexpr QLatin1String CLEARPROGLIST("CLEARPROGLIST");
inline constexpr QLatin1String PROGLISTRUNNING("PROGLISTRUNNING");
inline constexpr QLatin1String ENDTASK("ENDTASK");
inline constexpr QLatin1String PROGLISTRELOAD("PROGLISTRELOAD");
inline constexpr QLatin1String COMPUTERNAME("COMPUTERNAME");
inline constexpr QLatin1String SETDATE("SETDATE");
inline constexpr QLatin1String SETTIME("SETTIME");
inline constexpr QLatin1String STARTBEFORE("STARTBEFORE");
inline constexpr QLatin1String STARTAFTER("STARTAFTER");
// A message from the counter: sender, FIELD_SEPARATOR, text; UTF-8, unlike every other
// command (both ends are this system's own).
inline constexpr QLatin1String MESSAGE("MESSAGE");
// Takes up a running usage: the minutes left, then FIELD_SEPARATOR, WHO and the member or
// ticket (empty for an anonymous usage, whose station shows no logout).
inline constexpr QLatin1String RESUME("RESUME");

// Delivery of commands to stations that acknowledge (see protocolnumberedcommand.h).
inline constexpr QLatin1String NUMBERED_COMMAND_PREFIX("KUVCMD ");
inline constexpr QLatin1String ACKNOWLEDGE("ACK");

// The station's state report (station to server, UDP 5162) and its field tags.
inline constexpr QLatin1String STATE("STATE");
inline constexpr QLatin1String SHOWS("SHOWS");
inline constexpr QLatin1String LEFT("LEFT");
inline constexpr QLatin1String CLOCK("CLOCK");
inline constexpr QLatin1String REFUSED("REFUSED");
inline constexpr QLatin1String STARTING("STARTING");
inline constexpr QLatin1String LOGOUT_HELD("LOGOUT");
inline constexpr QLatin1String WHO("WHO");
inline constexpr QLatin1String SHOWS_LOCKED("LOCKED");
inline constexpr QLatin1String SHOWS_IN_USE("INUSE");
inline constexpr QLatin1String SHOWS_FROZEN("FROZEN");
inline constexpr QLatin1String REFUSED_UNSIGNED("UNSIGNED");
inline constexpr QLatin1String REFUSED_WRONG_KEY("WRONGKEY");
inline constexpr QLatin1String REFUSED_CLOCK("CLOCK");
inline constexpr QLatin1String REFUSED_REPLAYED("REPLAYED");

// A logout held by the station while the server did not answer: seconds since the member
// logged out (a request field after PASSWORD).
inline constexpr QLatin1String HELD("HELD");

// Commands to the station updater (server to station, UDP).
inline constexpr QLatin1String RESTARTCLIENTPROG("RESTARTCLIENTPROG");
inline constexpr QLatin1String STARTCLIENTPROG("STARTCLIENTPROG");
inline constexpr QLatin1String UPDATECLIENTPROG("UPDATECLIENTPROG");
inline constexpr QLatin1String UPDATECLIENTSCREEN("UPDATECLIENTSCREEN");
inline constexpr QLatin1String UPDATECLIENTANIMA("UPDATECLIENTANIMA");

// File requests (station updater to server, TCP) and the end-of-file marker.
inline constexpr QLatin1String GIVEFILE("GIVEFILE");
inline constexpr QLatin1String GIVEFILESCREEN("GIVEFILESCREEN");
inline constexpr QLatin1String GIVEFILEANIMA("GIVEFILEANIMA");
inline constexpr QLatin1String FINISHED("FINISHED");

// Fields of requests and of some replies are separated by this character.
inline constexpr char FIELD_SEPARATOR = ',';

} // namespace Keyword
