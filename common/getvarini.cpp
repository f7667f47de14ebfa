/*
 * Looks settings up in an open file by scanning its lines anew for each request. ReadFile must
 * come first, since lookups give an empty text while no file is open. Both GetValue forms and
 * FindValue get the raw value from lookup and differ in how they split or compare it.
 */
#include "common/getvarini.h"

namespace {

// Only the space character counts as a blank around names and list items.
QString trimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return trimmedRight(text.mid(start));
}

QString withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

void getvarini::ReadFile(const QString &FileName)
{
    if (m_fileOpen)
        return;
    m_file.setFileName(FileName);
    // Existence is noted apart from opening: a file that exists but cannot be opened counts as
    // found, yet reads as empty, and a later call may try again.
    m_fileFound = m_file.exists();
    if (m_fileFound)
        m_fileOpen = m_file.open(QIODevice::ReadOnly);
}

QString getvarini::lookup(const QString &VarName) const
{
    // Each lookup starts at the top, because the one before left the read position behind its
    // match or at the end.
    if (!m_fileFound || !m_fileOpen || !m_file.seek(0))
        return {};
    const QString wanted = trimmedRight(VarName).toUpper();
    bool firstLine = true;
    while (!m_file.atEnd()) {
        QString line = withoutLineEnd(m_file.readLine());
        // A byte order mark left here would become part of the first name, and that setting would
        // not be found.
        if (firstLine && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        firstLine = false;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (trimmed(line.left(equals)).toUpper() == wanted)
            return line.mid(equals + 1);
    }
    return {};
}

QString getvarini::GetValue(const QString &VarName) const
{
    return lookup(VarName);
}

QStringList getvarini::GetValue(const QString &VarName, const QString &ValueDelimeter) const
{
    const QString value = lookup(VarName);
    // Splitting at an empty delimiter would cut the value into single characters, so it is
    // returned whole.
    if (value.isEmpty() || ValueDelimeter.isEmpty())
        return { value };
    return value.split(ValueDelimeter);
}

bool getvarini::FindValue(const QString &VarName, const QString &VarValue,
                          const QString &ValueDelimeter) const
{
    const QString value = lookup(VarName);
    if (value.isEmpty())
        return false;
    if (ValueDelimeter.isEmpty())
        return value == VarValue;
    const QString wanted = trimmedRight(VarValue);
    const QStringList items = value.split(ValueDelimeter);
    for (const QString &item : items) {
        // Leading spaces still count: in "a ,b, c" split at "," the items "a" and "b" are found,
        // but "c" is not.
        if (trimmedRight(item) == wanted)
            return true;
    }
    return false;
}

void getvarini::CloseFile()
{
    if (m_fileOpen)
        m_file.close();
    m_fileFound = false;
    m_fileOpen = false;
}
