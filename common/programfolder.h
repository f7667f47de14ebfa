#pragma once

#include <QString>
#include <QStringList>

// The folder that holds var.ini, the café database and the served files: the value after
// "--home" (or "--home=DIR") in the arguments, else the environment variable KUV_HOME, else
// the folder of the executable (the program the user started: kuv hands its folder on to
// kuvconsole). Always absolute and cleaned.
QString programFolder(const QStringList &arguments);

// The development fallback folder: the environment variable KUV_DEV_HOME, or "" when unset.
QString developmentFolder();
