#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// Reader of var.ini, the hand-edited settings file: lines "NAME=value" without sections or
// comments. A line without "=" is ignored. The name is the text before the first "=",
// spaces around it removed, compared without regard to case; the value is everything after
// the first "=", unchanged. The first line with a name counts; an empty value counts as a
// missing setting. The file (UTF-8, LF or CRLF) is opened once and stays open; every lookup
// reads it again from its first line.
class getvarini
{
public:
    // Remembers whether the file exists and opens it. While a file is open, another call
    // does nothing: the open file stays in use.
    void ReadFile(const QString &FileName);

    // The value, or "" when the setting is missing or empty.
    QString GetValue(const QString &VarName) const;

    // The value split at every ValueDelimeter, items untrimmed; a missing or empty setting
    // gives a list of one empty text. An empty delimiter gives the whole value as one item.
    QStringList GetValue(const QString &VarName, const QString &ValueDelimeter) const;

    // True when the setting has a non-empty value that equals VarValue exactly (no
    // delimiter), or of which one item equals VarValue once trailing spaces are removed from
    // both (with a delimiter).
    bool FindValue(const QString &VarName, const QString &VarValue,
                   const QString &ValueDelimeter = QString()) const;

    // Closes the file and forgets it.
    void CloseFile();

    bool fileFound() const { return m_fileFound; }

private:
    QString lookup(const QString &VarName) const;

    mutable QFile m_file;
    bool m_fileFound = false;
    bool m_fileOpen = false;
};
