#pragma once

#include <QString>
#include <QStringList>

namespace kuvclient {

// The station's list of allowed programs, the file "proglist.ini" in the program folder
// (UTF-8). One entry per line: label "," directory "," file name. A line whose first field
// begins with "[" is a header; "NoLabel" as the first field marks an entry without a label.
//
// Beside the file the station keeps the loaded entries (the entries that have a label) for
// the duplicate test of ADDPROG.
//
// A missing file reads as empty. A line with fewer than three fields is no entry: it is
// skipped wherever the file is read, and ADDPROG never writes one.
class ProgList
{
public:
    // The text that CLEARPROGLIST leaves in the file.
    static constexpr QLatin1String HEADER{"[PROGGY LIST]"};
    // The first field of an entry without a label.
    static constexpr QLatin1String NO_LABEL{"NoLabel"};

    enum class AddResult {
        Added,
        Duplicate,    // a loaded entry has the same file name, whatever its letter case
        NotAnEntry,   // fewer than three fields, or a line break inside
        NotWritten,   // the file could not be opened or written
    };

    explicit ProgList(QString filePath);

    // programFolder + "/proglist.ini".
    static QString defaultFilePath(const QString &programFolder);

    QString filePath() const { return m_filePath; }

    // LoadProgList: appends to the loaded entries every line of the file that is an entry
    // with a label. The loaded entries are not emptied first.
    void LoadProgList();

    // Empties the loaded entries and loads them from the file again.
    void reload();

    // The loaded entries, whole lines in file order.
    QStringList loadedEntries() const { return m_loaded; }

    // ADDPROG: appends `argument` (label "," directory "," file name) as a new line unless a
    // loaded entry names the same file; then reloads.
    AddResult addProg(const QString &argument);

    // CLEARPROGLIST's rewrite: the file then holds only the header line. False when it could
    // not be written. The caller reloads after its pause.
    bool writeEmptyList();

    // The file names of every entry in the file, in file order, labelled or not: the
    // programs that the RestrictRun policy allows.
    QStringList allowedFileNames() const;

private:
    QStringList fileLines() const;

    QString m_filePath;
    QStringList m_loaded;
};

} // namespace kuvclient
