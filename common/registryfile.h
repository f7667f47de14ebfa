#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One entry of a key's section in a registry export file.
struct RegistryValue
{
    enum class Kind {
        Text, // "Name"="text", or hex(1): when the text holds NUL or line breaks
        Dword, // "Name"=dword:0000001f
        Other, // hex, hex(2), ... kept as written
        Verbatim, // a comment or a line this store does not understand, kept as written
    };

    Kind kind = Kind::Verbatim;
    QString name; // "" is the default value, written "@"
    QString text; // Text: the whole text; Other: the data after "="; Verbatim: the line
    quint32 dword = 0;

    bool isValue() const { return kind != Kind::Verbatim; }
};

struct RegistrySection
{
    QString path; // "HKEY_LOCAL_MACHINE\Software\ZOPServer"
    QList<RegistryValue> entries;

    RegistryValue *findValue(const QString &name);
    const RegistryValue *findValue(const QString &name) const;
    void setValue(RegistryValue value);
    bool removeValue(const QString &name);
};

// The parsed registry file: a tolerant reader and a writer of the Windows registry export
// format (UTF-8 on disk; UTF-16 with a byte order mark is read too).
class RegistryFile
{
public:
    enum class LoadResult { Loaded, Missing, Unreadable };

    LoadResult load(const QString &filePath);
    bool save(const QString &filePath) const;

    static RegistryFile parse(const QString &content);
    QString serialize() const;

    // Paths are compared without regard to case.
    RegistrySection *findSection(const QString &path);
    const RegistrySection *findSection(const QString &path) const;

    // The key's section, created with a section for every missing key above it; the first
    // path component is the root, which gets no section of its own unless asked for.
    RegistrySection &ensureSection(const QString &path);

    // Removes the key and everything below it; true when something was removed.
    bool removeTree(const QString &path);

    const QList<RegistrySection> &sections() const { return m_sections; }

private:
    qsizetype insertPosition(const QString &parentPath) const;

    QStringList m_preamble; // comments before the first section
    QList<RegistrySection> m_sections;
};
