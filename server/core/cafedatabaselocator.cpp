#include "server/core/cafedatabaselocator.h"

#include "common/getvarini.h"
#include "server/core/db/postgresaddress.h"
#include "server/core/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace kuv {

namespace {

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

std::optional<QString> locateCafeDatabase(getvarini &varIni, const QString &programFolder,
                                          const QString &developmentFolder, Prompter &prompter)
{
    // Blanks around a hand-edited file name are never part of it; kuvupgrade reads it the
    // same way when it creates the file.
    const QString name = varIni.GetValue(QStringLiteral("DATABASENAME")).trimmed();
    if (name.isEmpty()) {
        prompter.tell(NO_DATABASE_NAME_MESSAGE, QString(),
                      Prompter::Icon::Critical);
        return std::nullopt;
    }

    // A database on a PostgreSQL server is not looked for on disk.
    if (isPostgresAddress(name))
        return name;

    const QString besideProgram = QDir(programFolder).filePath(name);
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;

    // Without a development folder the program folder was the only place searched, and it is
    // the one the message names.
    QString searched = withSeparator(programFolder);
    if (!developmentFolder.isEmpty()) {
        prompter.tell(QStringLiteral("Warning database path is from development source"), QString(),
                      Prompter::Icon::Exclamation);
        searched = withSeparator(developmentFolder);
        if (QFileInfo(searched + name).isFile())
            return searched + name;
    }

    prompter.tell(QStringLiteral("Database ") + name + QStringLiteral(" does not exist! ")
                      + QLatin1Char('\n') + QStringLiteral(" in development source path")
                      + QLatin1Char('\n') + searched + name,
                  QString(), Prompter::Icon::Critical);
    varIni.CloseFile();
    return std::nullopt;
}

} // namespace kuv
