#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The registry store of the server and the station program: roots, key paths and named text
// or DWORD values, kept in one UTF-8 text file in the Windows registry export format:
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_LOCAL_MACHINE\Software]
//
//     [HKEY_LOCAL_MACHINE\Software\ZOPServer]
//     "ServerIP"="127.0.0.1"
//     "RestrictRun"=dword:00000001
//
// Every operation reads the file afresh, so other processes and administrators may edit it
// between calls. Key paths and value names are found without regard to case and keep the
// case they were created with. Creating a key also writes a section for each missing key
// above it (below the root), as an export of the tree would list them. A text holding a
// NUL or a line break is written as hex(1) (UTF-16LE), so it survives unchanged.
//
// Hand edits are tolerated: blank lines, ';' comments, CRLF line ends, "@" default values,
// hex values and continuation lines; comments and values this store does not write itself
// (hex, hex(2), ...) are kept when the file is rewritten.
//
// No operation reports a failure. A missing or unreadable file reads as empty; a write that
// cannot be done changes nothing (a warning goes to the "kuv.registry" logging category).
// Every write replaces the file atomically and leaves it readable by its owner only.
class ctlReg
{
public:
    static constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000u;
    static constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
    static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;
    static constexpr quint32 HKEY_USERS = 0x80000003u;
    static constexpr quint32 HKEY_CURRENT_CONFIG = 0x80000005u;

    explicit ctlReg(const QString &filePath);

    // The section name of a root ("HKEY_LOCAL_MACHINE"), or "" for an unknown handle.
    static QString rootName(quint32 root);

    // The store's file: env KUV_REGISTRY if set, else programFolder + "/registry.reg".
    static QString defaultFilePath(const QString &programFolder);

    QString filePath() const { return m_filePath; }

    // A text value up to its first NUL; "" for a missing key or value or a DWORD value.
    QString fGetstring(quint32 root, const QString &keyPath, const QString &valueName) const;

    // Writes a text value, creating the key and the keys above it.
    void fSaveString(quint32 root, const QString &keyPath, const QString &valueName,
                     const QString &text);

    // Writes a DWORD value, creating the key and the keys above it.
    void fSaveSettingLong(quint32 root, const QString &keyPath, const QString &valueName,
                          qint32 value);

    // A DWORD value, or nothing for a missing key or value or a value of another type.
    std::optional<qint32> fGetLong(quint32 root, const QString &keyPath,
                                   const QString &valueName) const;

    void fDeleteValue(quint32 root, const QString &keyPath, const QString &valueName);

    // Removes the subkey keyPath\subkeyName with everything below it. An empty subkeyName
    // removes nothing.
    void fDeleteKey(quint32 root, const QString &keyPath, const QString &subkeyName);

    // The names of the key's values, indexed from 1: names[0] is an empty placeholder and
    // names[1..count] are the names in file order. A missing or empty key gives names {""}
    // and count 0. Always true.
    bool EnumValues(quint32 root, const QString &keyPath, QStringList &names, int &count) const;

private:
    QString m_filePath;
};
