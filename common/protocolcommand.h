#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One command datagram from the server to a station's program (UDP 5163): the keyword,
// directly followed by the argument where the command has one ("START60", "LOCK",
// "ADDPROGGames,/opt/games,tux"). Also the station's rules for recognising them.
class ProtocolCommand
{
public:
    // In the order in which the station tests a datagram.
    enum class Id {
        ProgListRunning,
        EndTask,
        ComputerName,
        SetDate,
        SetTime,
        Unlock,
        Lock,
        Shutdown,
        Restart,
        Refresh,
        LoginEnable,
        Start,
        ProxyEnable,
        ProxyDisable,
        NetSetEnable,
        NetSetDisable,
        FreezeAllWindow,
        UnfreezeAllWindow,
        AddProg,
        ClearProgList,
        EnableRestrictRun,
        DisableRestrictRun,
        EnableHideControlPanel,
        DisableHideControlPanel,
        EnableHideDrives,
        DisableHideDrives,
        EnableNoSaveDesktop,
        DisableNoSaveDesktop,
        EnablePrinterControl,
        DisablePrinterControl,
        StartBefore,
        StartAfter,
        ProgListReload, // the station reads proglist.ini again
        Message,        // a message from the counter (ProtocolMessage reads its argument)
        Resume,         // takes up a running usage (ProtocolResume reads its argument)
    };

    // How the station recognises a command in a datagram s.
    enum class Match {
        Exact,         // s is the keyword
        Trimmed,       // s with leading and trailing spaces removed is the keyword
        Prefix,        // s starts with the keyword; the rest, untrimmed, is the argument
        NotRecognised, // the station ignores the command
    };

    // Whose datagrams the station obeys for a command.
    enum class Senders {
        AnyoneIncludingItself, // also a datagram from the station's own address
        OtherComputers,        // never a datagram from the station's own address
    };

    Id id = Id::Lock;
    QString argument;

    static QLatin1String keyword(Id id);
    static Match match(Id id);
    static Senders senders(Id id);

    // "ADDPROG" + label "," directory "," file name, each as given.
    static ProtocolCommand addProg(const QString &label, const QString &directory,
                                   const QString &fileName);

    QByteArray build() const;

    // Every command that the datagram text s matches, in the order the station tests them.
    // "STARTBEFORE" and "STARTAFTER" are not starts.
    static QList<ProtocolCommand> matchAll(const QString &s);

    // The command that a station recognises in a datagram; nothing for an empty datagram, one
    // larger than any command, or text that matches no command.
    static std::optional<ProtocolCommand> parse(const QByteArray &datagram);

    // Whether a datagram may be handled at all: not empty and not larger than any command.
    static bool acceptableSize(const QByteArray &datagram);

    bool operator==(const ProtocolCommand &) const = default;
};
