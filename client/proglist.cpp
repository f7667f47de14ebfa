#include "client/proglist.h"

#include "common/protocoltext.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <optional>

namespace kuvclient {

namespace {

Q_LOGGING_CATEGORY(lcProgList, "kuv.client.proglist")

constexpr qsizetype ENTRY_FIELDS = 3;
constexpr qsizetype FILE_NAME_FIELD = 2;

// The fields of an entry line; nothing for a header, an empty first field or a line with too
// few fields.
std::optional<QStringList> entryFields(const QString &line)
{
    const QStringList fields = splitFields(line);
    // The first field is read before the count is tested, so this relies on splitFields giving at
    // least one field even for an empty line.
    if (fields[0].isEmpty() || fields[0].startsWith(QLatin1Char('[')) || fields.size() < ENTRY_FIELDS)
        return std::nullopt;
    return fields;
}

// An entry is one line of the file, so a break inside an argument would add a second line.
bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

ProgList::ProgList(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString ProgList::defaultFilePath(const QString &programFolder)
{
    return programFolder + QStringLiteral("/proglist.ini");
}

QStringList ProgList::fileLines() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcProgList) << "cannot read" << m_filePath << file.errorString();
        return {};
    }
    QStringList lines;
    // Text that ends in a line end gives an empty last piece: "a\r\nb\n" becomes "a", "b" and "".
    // entryFields drops the empty one.
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    return lines;
}

void ProgList::LoadProgList()
{
    for (const QString &line : fileLines()) {
        const std::optional<QStringList> fields = entryFields(line);
        // Entries marked NoLabel stay out of memory, so addProg does not count them as duplicates.
        if (fields && fields->first() != NO_LABEL)
            m_loaded.append(line);
    }
}

void ProgList::reload()
{
    m_loaded.clear();
    LoadProgList();
}

ProgList::AddResult ProgList::addProg(const QString &argument)
{
    const std::optional<QStringList> fields = entryFields(argument);
    if (!fields || holdsLineBreak(argument)) {
        qCWarning(lcProgList) << "not a program list entry:" << argument;
        return AddResult::NotAnEntry;
    }
    const QString fileName = fields->at(FILE_NAME_FIELD).toLower();
    for (const QString &entry : std::as_const(m_loaded)) {
        if (splitFields(entry).at(FILE_NAME_FIELD).toLower() == fileName) {
            // This empties the list being walked, so the return must follow at once.
            reload();
            return AddResult::Duplicate;
        }
    }

    // Reading is needed to look at the last byte. Append mode still puts the new line at the end,
    // wherever the seek below leaves the position.
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        qCWarning(lcProgList) << "cannot write" << m_filePath << file.errorString();
        return AddResult::NotWritten;
    }
    QByteArray line = argument.toUtf8() + '\n';
    // A last line without its line end must not run into the new one.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        line.prepend('\n');
    const bool written = file.write(line) == line.size();
    // Closing writes out what is buffered; the reload opens the file anew and would miss the entry
    // otherwise.
    file.close();
    reload();
    if (!written) {
        qCWarning(lcProgList) << "cannot write" << m_filePath << file.errorString();
        return AddResult::NotWritten;
    }
    return AddResult::Added;
}

bool ProgList::writeEmptyList()
{
    // The text goes to a temporary file that replaces the list only on commit, so a failed write
    // leaves the old list in place.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcProgList) << "cannot write" << m_filePath << file.errorString();
        return false;
    }
    const QByteArray content = QString(HEADER).toUtf8() + '\n';
    if (file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcProgList) << "cannot write" << m_filePath << file.errorString();
        return false;
    }
    return true;
}

QStringList ProgList::allowedFileNames() const
{
    QStringList names;
    // Read from the file because the loaded entries lack the unlabelled ones.
    for (const QString &line : fileLines()) {
        if (const std::optional<QStringList> fields = entryFields(line))
            names.append(fields->at(FILE_NAME_FIELD));
    }
    return names;
}

} // namespace kuvclient
