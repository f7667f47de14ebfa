#pragma once

#include <QString>

namespace kuv {

// The console's help: the file kuv.chm beside the program, opened with the desktop's viewer
// for it. Without the file nothing happens.
namespace HelpFile {

inline const QString FILE_NAME = QStringLiteral("kuv.chm");

// The help file's path, or empty when the program folder has none.
QString path(const QString &programFolder);

// Opens the help file; false when there is none or no viewer took it.
bool open(const QString &programFolder);

} // namespace HelpFile

} // namespace kuv
