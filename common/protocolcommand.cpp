#include "common/protocolcommand.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocoltext.h"

#include <array>

namespace {

using Id = ProtocolCommand::Id;
using Match = ProtocolCommand::Match;
using Senders = ProtocolCommand::Senders;

struct Form
{
    Id id;
    QLatin1String keyword;
    Match match;
    Senders senders;
};

// Indexed by Id, in the station's order of tests.
constexpr std::array<Form, 35> FORMS{{
    {Id::ProgListRunning, Keyword::PROGLISTRUNNING, Match::Exact, Senders::AnyoneIncludingItself},
    {Id::EndTask, Keyword::ENDTASK, Match::Prefix, Senders::AnyoneIncludingItself},
    {Id::ComputerName, Keyword::COMPUTERNAME, Match::Prefix, Senders::OtherComputers},
    {Id::SetDate, Keyword::SETDATE, Match::Prefix, Senders::OtherComputers},
    {Id::SetTime, Keyword::SETTIME, Match::Prefix, Senders::OtherComputers},
    {Id::Unlock, Keyword::UNLOCK, Match::Trimmed, Senders::OtherComputers},
    {Id::Lock, Keyword::LOCK, Match::Trimmed, Senders::OtherComputers},
    {Id::Shutdown, Keyword::SHUTDOWN, Match::Trimmed, Senders::OtherComputers},
    {Id::Restart, Keyword::RESTART, Match::Trimmed, Senders::OtherComputers},
    {Id::Refresh, Keyword::REFRESH, Match::Exact, Senders::OtherComputers},
    {Id::LoginEnable, Keyword::LOGINENABLE, Match::Exact, Senders::OtherComputers},
    {Id::Start, Keyword::START, Match::Prefix, Senders::OtherComputers},
    {Id::ProxyEnable, Keyword::PROXYENABLE, Match::Exact, Senders::OtherComputers},
    {Id::ProxyDisable, Keyword::PROXYDISABLE, Match::Exact, Senders::OtherComputers},
    {Id::NetSetEnable, Keyword::NETSETENABLE, Match::Exact, Senders::OtherComputers},
    {Id::NetSetDisable, Keyword::NETSETDISABLE, Match::Exact, Senders::OtherComputers},
    {Id::FreezeAllWindow, Keyword::FREEZEALLWINDOW, Match::Exact, Senders::OtherComputers},
    {Id::UnfreezeAllWindow, Keyword::UNFREEZEALLWINDOW, Match::Exact, Senders::OtherComputers},
    {Id::AddProg, Keyword::ADDPROG, Match::Prefix, Senders::OtherComputers},
    {Id::ClearProgList, Keyword::CLEARPROGLIST, Match::Exact, Senders::OtherComputers},
    {Id::EnableRestrictRun, Keyword::ENABLERESTRICTRUN, Match::Exact, Senders::OtherComputers},
    {Id::DisableRestrictRun, Keyword::DISABLERESTRICTRUN, Match::Exact, Senders::OtherComputers},
    {Id::EnableHideControlPanel, Keyword::ENABLEHIDECONTROLPANEL, Match::Exact, Senders::OtherComputers},
    {Id::DisableHideControlPanel, Keyword::DISABLEHIDECONTROLPANEL, Match::Exact, Senders::OtherComputers},
    {Id::EnableHideDrives, Keyword::ENABLEHIDEDRIVES, Match::Exact, Senders::OtherComputers},
    {Id::DisableHideDrives, Keyword::DISABLEHIDEDRIVES, Match::Exact, Senders::OtherComputers},
    {Id::EnableNoSaveDesktop, Keyword::ENABLENOSAVEDESKTOP, Match::Exact, Senders::OtherComputers},
    {Id::DisableNoSaveDesktop, Keyword::DISABLENOSAVEDESKTOP, Match::Exact, Senders::OtherComputers},
    {Id::EnablePrinterControl, Keyword::ENABLEPRINTERCONTROL, Match::Exact, Senders::OtherComputers},
    {Id::DisablePrinterControl, Keyword::DISABLEPRINTERCONTROL, Match::Exact, Senders::OtherComputers},
    {Id::StartBefore, Keyword::STARTBEFORE, Match::Exact, Senders::OtherComputers},
    {Id::StartAfter, Keyword::STARTAFTER, Match::Exact, Senders::OtherComputers},
    {Id::ProgListReload, Keyword::PROGLISTRELOAD, Match::Exact, Senders::OtherComputers},
    {Id::Message, Keyword::MESSAGE, Match::Prefix, Senders::OtherComputers},
    {Id::Resume, Keyword::RESUME, Match::Prefix, Senders::OtherComputers},
}};

// Row i must hold the Id whose numeric value is i; row 11, for example, holds Id::Start.
constexpr bool formsInIdOrder()
{
    for (std::size_t i = 0; i < FORMS.size(); ++i) {
        if (FORMS[i].id != static_cast<Id>(i))
            return false;
    }
    return true;
}
// Stops the build when rows and enumerators are out of step, since formOf() would otherwise hand
// out another command's row. A new command needs its enumerator, a row at the same position and a
// larger array size.
static_assert(formsInIdOrder(), "FORMS is indexed by ProtocolCommand::Id");

// There is no range check, so id must be a real enumerator and not a number cast from outside.
const Form &formOf(Id id)
{
    return FORMS[static_cast<std::size_t>(id)];
}

// The argument of the command in s, or nothing when s is not that command.
std::optional<QString> matchForm(const Form &form, const QString &s)
{
    switch (form.match) {
    case Match::Exact:
        // An empty QString means "matched, without argument"; nullopt means "not this command".
        // Callers must test the optional, not the text.
        return s == form.keyword ? std::optional<QString>(QString()) : std::nullopt;
    case Match::Trimmed:
        // Blanks around the keyword are forgiven for these commands only: " LOCK " matches, while
        // " REFRESH " fails the exact test above.
        return trimSpaces(s) == form.keyword ? std::optional<QString>(QString()) : std::nullopt;
    case Match::Prefix:
        if (!s.startsWith(form.keyword))
            return std::nullopt;
        // Both texts begin with "START", so without this test "STARTBEFORE" would also be a start
        // with the argument "BEFORE". Only the whole text is excluded; "STARTBEFORE1" still counts
        // as a start.
        if (form.id == Id::Start && (s == Keyword::STARTBEFORE || s == Keyword::STARTAFTER))
            return std::nullopt;
        // "START60" loses the 5 characters of its keyword and leaves "60"; a bare "START" matches
        // with an empty argument.
        return s.mid(form.keyword.size());
    case Match::NotRecognised:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QLatin1String ProtocolCommand::keyword(Id id)
{
    return formOf(id).keyword;
}

ProtocolCommand::Match ProtocolCommand::match(Id id)
{
    return formOf(id).match;
}

ProtocolCommand::Senders ProtocolCommand::senders(Id id)
{
    return formOf(id).senders;
}

ProtocolCommand ProtocolCommand::addProg(const QString &label, const QString &directory,
                                         const QString &fileName)
{
    const QLatin1Char separator(Keyword::FIELD_SEPARATOR);
    // The fields are not escaped, so a comma inside one looks like a separator to whoever splits
    // the argument.
    return {Id::AddProg, label + separator + directory + separator + fileName};
}

QByteArray ProtocolCommand::build() const
{
    // The length is not checked here, but parse() refuses more than MAX_COMMAND_BYTES. A caller
    // with a long argument can test the result with acceptableSize().
    return toWire(keyword(id) + argument);
}

QList<ProtocolCommand> ProtocolCommand::matchAll(const QString &s)
{
    QList<ProtocolCommand> commands;
    // Row order would matter to parse() only if two rows matched the same text. With the present
    // keywords and the exclusion in matchForm() none do, but a new prefix keyword could change
    // that.
    for (const Form &form : FORMS) {
        if (std::optional<QString> argument = matchForm(form, s))
            commands.append({form.id, *argument});
    }
    return commands;
}

bool ProtocolCommand::acceptableSize(const QByteArray &datagram)
{
    return !datagram.isEmpty() && datagram.size() <= MAX_COMMAND_BYTES;
}

std::optional<ProtocolCommand> ProtocolCommand::parse(const QByteArray &datagram)
{
    // Tested before decoding, so an oversized datagram costs no conversion or table search.
    if (!acceptableSize(datagram))
        return std::nullopt;
    const QList<ProtocolCommand> commands = matchAll(fromWire(datagram));
    if (commands.isEmpty())
        return std::nullopt;
    return commands.first();
}
