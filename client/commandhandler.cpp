#include "client/commandhandler.h"

#include "client/policies.h"
#include "client/proglist.h"
#include "client/stationactions.h"
#include "common/numericaddress.h"
#include "common/ports.h"
#include "common/protocolnumberedcommand.h"
#include "common/protocolresume.h"
#include "common/protocolrunningprograms.h"
#include "common/protocoltext.h"

#include <QDate>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QTime>
#include <QUdpSocket>

#include <algorithm>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

// Each command carried out is written down (info), with its sender.
Q_LOGGING_CATEGORY(lcCommands, "kuv.client.commands", QtInfoMsg)

using Id = ProtocolCommand::Id;
using CtrlAltDelete = StationActions::CtrlAltDelete;
using DelayedLock = StationActions::DelayedLock;
using LoginControls = StationActions::LoginControls;

// Datagrams with forged senders must not grow the list of noted senders without end.
constexpr qsizetype MAX_STRANGERS_NOTED = 256;

// REFRESH and CLEARPROGLIST pause this long, handling events meanwhile.
constexpr int PAUSE_SECONDS = 1;

// Two-digit years stand for 1930 to 2029, as the desktop reads them.
constexpr int FIRST_TWO_DIGIT_YEAR = 1930;

// Dates and times are read in the station's regional format (years written with two or four
// digits, times with or without seconds) and in ISO 8601, so that a server in another
// region can always be understood.
QDate readDate(const QString &text)
{
    const QString trimmed = trimSpaces(text);
    const QLocale locale;
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // A short format of M/d/yy becomes M/d/yyyy here and is tried first, so that a year sent with
    // four digits keeps its century.
    QString fourDigitYears = shortFormat;
    if (!fourDigitYears.contains(u"yyyy"))
        fourDigitYears.replace(u"yy"_s, u"yyyy"_s);
    for (const QString &format : {fourDigitYears, locale.dateFormat(QLocale::LongFormat)}) {
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid())
            return date;
    }
    const QDate twoDigitYear = locale.toDate(trimmed, shortFormat);
    // Two-digit years are read into the 1900s: 26 gives 1926, which is below 1930 and becomes
    // 2026, while 85 stays 1985.
    if (twoDigitYear.isValid())
        return twoDigitYear.year() < FIRST_TWO_DIGIT_YEAR ? twoDigitYear.addYears(100) : twoDigitYear;
    // When this last form does not fit either, the result is an invalid date, which the caller has
    // to test for.
    return QDate::fromString(trimmed, Qt::ISODate);
}

QTime readTime(const QString &text)
{
    const QString trimmed = trimSpaces(text);
    const QLocale locale;
    // A time zone is never part of the time sent.
    const QString longFormat = locale.timeFormat(QLocale::LongFormat).remove(u" t"_s);
    // The long format, the one with seconds, is tried before the short one; ISO 8601 is the last
    // resort, and an invalid time means that nothing matched.
    for (const QString &format : {longFormat, locale.timeFormat(QLocale::ShortFormat)}) {
        const QTime time = locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return QTime::fromString(trimmed, Qt::ISODate);
}

} // namespace

CommandHandler::CommandHandler(StationActions &actions, ProgList &progList, Policies &policies,
                               QUdpSocket &commandSocket, Station station)
    : m_actions(actions)
    , m_progList(progList)
    , m_policies(policies)
    , m_commandSocket(commandSocket)
    , m_station(std::move(station))
{
}

QList<QHostAddress> CommandHandler::ownAddressesFor(const QHostAddress &boundAddress)
{
    // A socket bound to a wildcard address has no single address to compare senders with, so the
    // machine's whole list stands in for it. The list is taken once, at the time of the call.
    const bool anyAddress = boundAddress.isNull() || boundAddress == QHostAddress::Any
        || boundAddress == QHostAddress::AnyIPv4 || boundAddress == QHostAddress::AnyIPv6;
    if (anyAddress)
        return QNetworkInterface::allAddresses();
    return {boundAddress};
}

// Sorts a sender into one of three groups. With a server address set, only that address gets past
// the first test, and it counts as Itself if it is also one of the station's own. Without one, no
// sender is a Stranger.
CommandHandler::Origin CommandHandler::originOf(const QHostAddress &sender) const
{
    // The server test comes first: the station's own address is a stranger too, unless the
    // server runs on this very machine.
    if (m_station.serverAddress && !sameAddress(*m_station.serverAddress, sender))
        return Origin::Stranger;
    for (const QHostAddress &own : m_station.ownAddresses) {
        if (sameAddress(own, sender))
            return Origin::Itself;
    }
    return Origin::OtherComputer;
}

void CommandHandler::noteStranger(const QHostAddress &sender)
{
    const auto known = [&sender](const QHostAddress &noted) { return sameAddress(noted, sender); };
    // The size test comes first, so a full list costs no search. The sender that fills the list,
    // number 256, is still logged, followed by the closing notice; later new senders are ignored
    // without a log line.
    if (m_strangersNoted.size() >= MAX_STRANGERS_NOTED
        || std::any_of(m_strangersNoted.cbegin(), m_strangersNoted.cend(), known))
        return;
    m_strangersNoted.append(sender);
    qCWarning(lcCommands) << "datagrams from" << sender.toString()
                          << "ignored: not the station's server";
    if (m_strangersNoted.size() == MAX_STRANGERS_NOTED)
        qCWarning(lcCommands) << "no further senders are noted";
}

bool CommandHandler::listensTo(const QHostAddress &sender) const
{
    return originOf(sender) != Origin::Stranger;
}

bool CommandHandler::handleDatagram(const QByteArray &datagram, const QHostAddress &sender)
{
    if (!ProtocolCommand::acceptableSize(datagram)) {
        qCWarning(lcCommands) << "datagram of" << datagram.size() << "bytes from"
                              << sender.toString() << "set aside";
        return false;
    }
    const Origin origin = originOf(sender);
    if (origin == Origin::Stranger) {
        noteStranger(sender);
        return false;
    }
    m_actions.setCommandRemoteAddress(sender);
    if (const std::optional<NumberedCommand> numbered = NumberedCommand::parse(datagram))
        handleNumbered(*numbered, origin, sender);
    else
        carryOutAll(datagram, origin, sender);
    return true;
}

void CommandHandler::handleNumbered(const NumberedCommand &numbered, Origin origin,
                                    const QHostAddress &sender)
{
    if (m_carriedOut.contains(numbered.number)) {
        qCInfo(lcCommands) << "command" << numbered.number << "from" << sender.toString()
                           << "carried out already: acknowledged again";
    } else {
        // Remembered before it runs: a repeat arriving within the command's own pause
        // (REFRESH) is acknowledged, not carried out inside it.
        m_carriedOut.add(numbered.number);
        carryOutAll(numbered.command, origin, sender);
    }
    sendToServer(CommandAcknowledgement{numbered.number}.build(), sender, "acknowledgement");
}

void CommandHandler::carryOutAll(const QByteArray &datagram, Origin origin,
                                 const QHostAddress &sender)
{
    for (const ProtocolCommand &command : ProtocolCommand::matchAll(fromWire(datagram))) {
        if (origin == Origin::Itself
            && ProtocolCommand::senders(command.id) == ProtocolCommand::Senders::OtherComputers)
            continue;
        qCInfo(lcCommands).noquote() << "carrying out" << ProtocolCommand::keyword(command.id)
                                     << "from" << sender.toString();
        carryOut(command, datagram, sender);
    }
}

void CommandHandler::carryOut(const ProtocolCommand &command, const QByteArray &datagram,
                              const QHostAddress &sender)
{
    if (Policies::isPolicySwitch(command.id)) {
        m_policies.applySwitch(command.id);
        return;
    }
    switch (command.id) {
    case Id::ProgListRunning:
        replyRunningPrograms(sender);
        break;
    case Id::EndTask:
        m_actions.closeWindowByTitle(command.argument);
        m_actions.DisableCtrlAltDelete(CtrlAltDelete::Blocked);
        break;
    case Id::ComputerName:
        m_actions.SetComputerName(command.argument);
        m_actions.restart();
        break;
    case Id::SetDate:
        setDate(command.argument);
        break;
    case Id::SetTime:
        setTime(command.argument);
        break;
    case Id::Unlock:
        m_actions.ShowLockScreen();
        break;
    case Id::Lock:
        lock();
        break;
    case Id::Shutdown:
        m_actions.shutDown();
        break;
    case Id::Restart:
        m_actions.restart();
        break;
    case Id::Refresh:
        refresh();
        break;
    case Id::LoginEnable:
        enableLogin();
        break;
    case Id::Start:
        start(command.argument);
        break;
    case Id::FreezeAllWindow:
        m_actions.FreezeAllWindow();
        break;
    case Id::UnfreezeAllWindow:
        m_actions.UnfreezeAllWindow();
        break;
    case Id::AddProg:
        m_progList.addProg(command.argument);
        break;
    case Id::ClearProgList:
        clearProgList();
        break;
    case Id::ProgListReload:
        m_progList.reload();
        break;
    case Id::EnableRestrictRun:
        m_policies.enableRestrictRun(m_progList.allowedFileNames());
        break;
    case Id::DisableRestrictRun:
        m_policies.disableRestrictRun();
        break;
    case Id::StartBefore:
        m_policies.moveAutorun(Policies::StartPoint::BeforeLogon, m_station.programFolder);
        break;
    case Id::StartAfter:
        m_policies.moveAutorun(Policies::StartPoint::AfterLogon, m_station.programFolder);
        break;
    case Id::Message:
        showMessage(datagram);
        break;
    case Id::Resume:
        resume(command.argument);
        break;
    default:
        break;
    }
}

void CommandHandler::replyRunningPrograms(const QHostAddress &sender)
{
    const QByteArray list = ProtocolRunningPrograms{m_actions.runningWindowTitles()}.build();
    sendToServer(list, sender, "running-program list");
}

void CommandHandler::sendToServer(const QByteArray &message, const QHostAddress &server,
                                  const char *what)
{
    const QByteArray wire = m_replySigner ? m_replySigner(message) : message;
    if (m_commandSocket.writeDatagram(wire, server, port(PortId::ServerCommand)) != wire.size())
        qCWarning(lcCommands) << what << "not sent to" << server.toString()
                              << m_commandSocket.errorString();
}

void CommandHandler::showMessage(const QByteArray &datagram)
{
    // The keyword was read as one byte a character; the message itself is UTF-8.
    const std::optional<ProtocolMessage> message = ProtocolMessage::parse(datagram);
    if (!message) {
        qCWarning(lcCommands) << "MESSAGE of" << datagram.size()
                              << "bytes refused: not UTF-8, without a sender, or too long";
        return;
    }
    m_actions.showCounterMessage(*message);
}

void CommandHandler::setDate(const QString &text)
{
    const QDate date = readDate(text);
    if (date.isValid())
        m_actions.setSystemDate(date);
    else
        qCWarning(lcCommands) << "SETDATE" << text << "is no date; the clock stays";
}

void CommandHandler::setTime(const QString &text)
{
    const QTime time = readTime(text);
    if (time.isValid())
        m_actions.setSystemTime(time);
    else
        qCWarning(lcCommands) << "SETTIME" << text << "is no time; the clock stays";
}

void CommandHandler::lock()
{
    // The steps mirror start(), which switches the delayed lock off again and begins a new
    // countdown.
    m_actions.switchDelayedLock(DelayedLock::On);
    m_actions.clearMemberUserName();
    m_actions.endCountdown();
    m_actions.FreezeAllWindow();
}

void CommandHandler::refresh()
{
    // The lock screen is hidden for the length of the pause and then brought back by enableLogin,
    // which also serves the LoginEnable command by itself.
    m_actions.HideLockScreen();
    m_actions.Delay(PAUSE_SECONDS);
    enableLogin();
}

void CommandHandler::enableLogin()
{
    m_actions.DisableCtrlAltDelete(CtrlAltDelete::Blocked);
    m_actions.ShowLockScreen();
    // The login controls are asked for once the lock screen is up.
    m_actions.ShowLoginControls(LoginControls::Shown);
    m_actions.switchDelayedLock(DelayedLock::Off);
}

void CommandHandler::start(const QString &minutes)
{
    m_actions.switchDelayedLock(DelayedLock::Off);
    m_actions.HideLockScreen();
    m_actions.StartCountdown(minutes);
}

void CommandHandler::resume(const QString &argument)
{
    const std::optional<ProtocolResume> usage = ProtocolResume::parseArgument(argument);
    if (!usage) {
        qCWarning(lcCommands) << "RESUME" << argument << "without minutes or WHO: nothing taken up";
        return;
    }
    start(QString::number(usage->minutes));
    // Whose usage it is comes after the countdown, which begins every usage as anonymous.
    const QString who = trimSpaces(usage->who);
    if (!who.isEmpty())
        m_actions.showMemberLogout(who);
}

void CommandHandler::clearProgList()
{
    // If the empty list cannot be written, there is neither a pause nor a reload, and the list in
    // memory is left as it was.
    if (!m_progList.writeEmptyList())
        return;
    m_actions.Delay(PAUSE_SECONDS);
    m_progList.reload();
}

} // namespace kuvclient
