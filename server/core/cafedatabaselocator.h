#pragma once

#include <QString>

#include <optional>

class getvarini;

namespace kuv {

// What a program folder without a café database name (or without var.ini) is told.
inline const QString NO_DATABASE_NAME_MESSAGE = QStringLiteral("Database name not defined in VAR.INI! ");

class Prompter;

// Finds the café database file named by DATABASENAME in var.ini: beside the program, else
// in the development folder (when one is set). Tells the administrator what it could not
// find; nothing is returned when the server cannot go on.
std::optional<QString> locateCafeDatabase(getvarini &varIni, const QString &programFolder,
                                          const QString &developmentFolder, Prompter &prompter);

} // namespace kuv
