/*
 * Checks the text commands that a server sends to a station: how ProtocolCommand builds their
 * bytes and how it reads them back. formCases lists commands with their datagram, match rule and
 * sender rule; one test runs every row in both directions and another checks the order of the
 * rows. The remaining tests cover what the table leaves open: joining the ADDPROG fields, stray
 * blanks, keywords that begin with another keyword, Latin-1 text and the size limit.
 */
#include "common/protocolcommand.h"
#include "common/protocollimits.h"

#include <gtest/gtest.h>

#include <QList>

using namespace Qt::StringLiterals;

namespace {

using Id = ProtocolCommand::Id;
using Match = ProtocolCommand::Match;
using Senders = ProtocolCommand::Senders;

// Ties a command and its argument to the one datagram that it must build and be parsed from.
struct FormCase
{
    ProtocolCommand command;
    QByteArray bytes;
    // Exact compares the whole datagram, Trimmed ignores spaces around the keyword, and Prefix
    // takes everything after the keyword as the argument.
    Match match;
    // In the table only ProgListRunning and EndTask expect AnyoneIncludingItself; the other rows
    // expect OtherComputers.
    Senders senders;
};

// Every command the server sends to a station, in the station's order of tests.
const QList<FormCase> &formCases()
{
    // The order of the rows is part of the check, since the index of a row must equal the number
    // of its Id. A new command therefore goes to the same place here as in the enum. The list is
    // built on the first call and lives until the program ends, so the returned reference stays
    // valid.
    static const QList<FormCase> cases{
        {{Id::ProgListRunning, {}}, "PROGLISTRUNNING", Match::Exact, Senders::AnyoneIncludingItself},
        {{Id::EndTask, u"Untitled - Notepad"_s}, "ENDTASKUntitled - Notepad", Match::Prefix,
         Senders::AnyoneIncludingItself},
        {{Id::ComputerName, u"PC07"_s}, "COMPUTERNAMEPC07", Match::Prefix, Senders::OtherComputers},
        {{Id::SetDate, u"12/13/2026"_s}, "SETDATE12/13/2026", Match::Prefix, Senders::OtherComputers},
        {{Id::SetTime, u"6:00:00 PM"_s}, "SETTIME6:00:00 PM", Match::Prefix, Senders::OtherComputers},
        {{Id::Unlock, {}}, "UNLOCK", Match::Trimmed, Senders::OtherComputers},
        {{Id::Lock, {}}, "LOCK", Match::Trimmed, Senders::OtherComputers},
        {{Id::Shutdown, {}}, "SHUTDOWN", Match::Trimmed, Senders::OtherComputers},
        {{Id::Restart, {}}, "RESTART", Match::Trimmed, Senders::OtherComputers},
        {{Id::Refresh, {}}, "REFRESH", Match::Exact, Senders::OtherComputers},
        {{Id::LoginEnable, {}}, "LOGINENABLE", Match::Exact, Senders::OtherComputers},
        {{Id::Start, u"60"_s}, "START60", Match::Prefix, Senders::OtherComputers},
        {{Id::ProxyEnable, {}}, "PROXYENABLE", Match::Exact, Senders::OtherComputers},
        {{Id::ProxyDisable, {}}, "PROXYDISABLE", Match::Exact, Senders::OtherComputers},
        {{Id::NetSetEnable, {}}, "NETSETENABLE", Match::Exact, Senders::OtherComputers},
        {{Id::NetSetDisable, {}}, "NETSETDISABLE", Match::Exact, Senders::OtherComputers},
        {{Id::FreezeAllWindow, {}}, "FREEZEALLWINDOW", Match::Exact, Senders::OtherComputers},
        {{Id::UnfreezeAllWindow, {}}, "UNFREEZEALLWINDOW", Match::Exact, Senders::OtherComputers},
        {{Id::AddProg, u"A,C:\\GAMES,GAME.EXE"_s}, "ADDPROGA,C:\\GAMES,GAME.EXE", Match::Prefix,
         Senders::OtherComputers},
        {{Id::ClearProgList, {}}, "CLEARPROGLIST", Match::Exact, Senders::OtherComputers},
        {{Id::EnableRestrictRun, {}}, "ENABLERESTRICTRUN", Match::Exact, Senders::OtherComputers},
        {{Id::DisableRestrictRun, {}}, "DISABLERESTRICTRUN", Match::Exact, Senders::OtherComputers},
        {{Id::EnableHideControlPanel, {}}, "ENABLEHIDECONTROLPANEL", Match::Exact, Senders::OtherComputers},
        {{Id::DisableHideControlPanel, {}}, "DISABLEHIDECONTROLPANEL", Match::Exact,
         Senders::OtherComputers},
        {{Id::EnableHideDrives, {}}, "ENABLEHIDEDRIVES", Match::Exact, Senders::OtherComputers},
        {{Id::DisableHideDrives, {}}, "DISABLEHIDEDRIVES", Match::Exact, Senders::OtherComputers},
        {{Id::EnableNoSaveDesktop, {}}, "ENABLENOSAVEDESKTOP", Match::Exact, Senders::OtherComputers},
        {{Id::DisableNoSaveDesktop, {}}, "DISABLENOSAVEDESKTOP", Match::Exact, Senders::OtherComputers},
        {{Id::EnablePrinterControl, {}}, "ENABLEPRINTERCONTROL", Match::Exact, Senders::OtherComputers},
        {{Id::DisablePrinterControl, {}}, "DISABLEPRINTERCONTROL", Match::Exact, Senders::OtherComputers},
        {{Id::StartBefore, {}}, "STARTBEFORE", Match::Exact, Senders::OtherComputers},
        {{Id::StartAfter, {}}, "STARTAFTER", Match::Exact, Senders::OtherComputers},
        {{Id::ProgListReload, {}}, "PROGLISTRELOAD", Match::Exact, Senders::OtherComputers},
        {{Id::Message, u"admin,Hello"_s}, "MESSAGEadmin,Hello", Match::Prefix, Senders::OtherComputers},
    };
    return cases;
}

TEST(ProtocolCommand, buildsAndRecognisesEveryCommand)
{
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.bytes.constData());
        EXPECT_EQ(c.command.build(), c.bytes);
        EXPECT_EQ(ProtocolCommand::match(c.command.id), c.match);
        EXPECT_EQ(ProtocolCommand::senders(c.command.id), c.senders);
        // Parsing must give back the keyword and the argument: "START60" becomes Start with the
        // text "60", which is not turned into a number.
        EXPECT_EQ(ProtocolCommand::parse(c.bytes), c.command);
        // A datagram is tested against every keyword; none of them is taken for two commands.
        EXPECT_EQ(ProtocolCommand::matchAll(QString::fromLatin1(c.bytes)),
                  QList<ProtocolCommand>{c.command});
    }
}

TEST(ProtocolCommand, listsCommandsInTheStationsOrderOfTests)
{
    // The index is compared with the numeric value of the Id, so a swapped, missing or doubled row
    // fails from that position on.
    for (qsizetype i = 0; i < formCases().size(); ++i)
        EXPECT_EQ(static_cast<qsizetype>(formCases()[i].command.id), i);
}

TEST(ProtocolCommand, reloadIsTheWholeDatagram)
{
    // One trailing space is enough to make this datagram unknown, because its rule is Exact and
    // not Trimmed.
    const ProtocolCommand reload{Id::ProgListReload, {}};
    EXPECT_EQ(reload.build(), QByteArray("PROGLISTRELOAD"));
    EXPECT_EQ(ProtocolCommand::match(Id::ProgListReload), Match::Exact);
    EXPECT_EQ(ProtocolCommand::parse("PROGLISTRELOAD"), reload);
    EXPECT_EQ(ProtocolCommand::parse("PROGLISTRELOAD "), std::nullopt);
}

TEST(ProtocolCommand, addProgJoinsItsThreeFieldsAsTyped)
{
    EXPECT_EQ(ProtocolCommand::addProg(u"A"_s, u"C:\\GAMES"_s, u"GAME.EXE"_s).build(),
              QByteArray("ADDPROGA,C:\\GAMES,GAME.EXE"));
    // Nothing is trimmed or refused: the blanks around A stay, and the empty middle field leaves
    // two commas in a row.
    EXPECT_EQ(ProtocolCommand::addProg(u" A "_s, QString(), u"x"_s).build(), QByteArray("ADDPROG A ,,x"));
}

struct MatchCase
{
    // Shown when a case fails, since several datagrams differ only in blanks that are hard to see
    // in the output.
    const char *name;
    QByteArray datagram;
    // std::nullopt means that the datagram is not recognised as a command at all.
    std::optional<ProtocolCommand> expected;
};

TEST(ProtocolCommand, appliesTheStationsMatchRules)
{
    // START is a prefix of STARTBEFORE and STARTAFTER, so those two whole words must be kept from
    // reading as a start with an argument. Trimming removes spaces but not tabs. For the size
    // limit, ENDTASK takes 7 bytes: with MAX_COMMAND_BYTES - 7 letters the datagram is exactly at
    // the limit and is parsed, while with MAX_COMMAND_BYTES letters it is 7 bytes over and is
    // refused whole, not cut.
    const QList<MatchCase> cases{
        {"lock_trailing_spaces", "LOCK   ", ProtocolCommand{Id::Lock, {}}},
        {"lock_leading_spaces", "  LOCK", ProtocolCommand{Id::Lock, {}}},
        {"lock_with_tab", "LOCK\t", std::nullopt},
        {"unlock_spaces", " UNLOCK ", ProtocolCommand{Id::Unlock, {}}},
        {"shutdown_spaces", "SHUTDOWN ", ProtocolCommand{Id::Shutdown, {}}},
        {"restart_spaces", " RESTART", ProtocolCommand{Id::Restart, {}}},
        {"refresh_trailing_space", "REFRESH ", std::nullopt},
        {"loginenable_trailing_space", "LOGINENABLE ", std::nullopt},
        {"lower_case_lock", "lock", std::nullopt},
        {"start_alone", "START", ProtocolCommand{Id::Start, {}}},
        {"start_argument_untrimmed", "START 30 ", ProtocolCommand{Id::Start, u" 30 "_s}},
        {"startbefore_not_a_start", "STARTBEFORE", ProtocolCommand{Id::StartBefore, {}}},
        {"startafter_not_a_start", "STARTAFTER", ProtocolCommand{Id::StartAfter, {}}},
        // Only the exact words are excluded: with a space it is a start with a text argument.
        {"startbefore_with_space", "STARTBEFORE ", ProtocolCommand{Id::Start, u"BEFORE "_s}},
        {"endtask_alone", "ENDTASK", ProtocolCommand{Id::EndTask, {}}},
        {"addprog_alone", "ADDPROG", ProtocolCommand{Id::AddProg, {}}},
        {"computername_empty", "COMPUTERNAME", ProtocolCommand{Id::ComputerName, {}}},
        {"computer_too_short", "COMPUTERNAM", std::nullopt},
        {"proglistrunning_with_tail", "PROGLISTRUNNING,x", std::nullopt},
        {"latin1_title", "ENDTASKCaf\xe9", ProtocolCommand{Id::EndTask, u"Caf\u00e9"_s}},
        {"unknown", "HELLO", std::nullopt},
        {"empty", "", std::nullopt},
        {"oversized", "ENDTASK" + QByteArray(MAX_COMMAND_BYTES, 'x'), std::nullopt},
        {"largest_accepted", "ENDTASK" + QByteArray(MAX_COMMAND_BYTES - 7, 'x'),
         ProtocolCommand{Id::EndTask, QString(MAX_COMMAND_BYTES - 7, u'x')}},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProtocolCommand::parse(c.datagram), c.expected);
    }
}

} // namespace
