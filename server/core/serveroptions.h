#pragma once

#include "common/standardoptions.h"

#include <QString>
#include <QStringList>

namespace kuv {

enum class DisplayMode { Windows, Headless };

// What the server's command line chose.
struct ServerOptions {
    QString programFolder;
    DisplayMode display = DisplayMode::Windows;
};

// --home DIR (or env KUV_HOME) names the program folder; --headless runs without windows.
ServerOptions parseServerOptions(const QStringList &arguments);

// What the server's command line may hold (kuv and kuvconsole take the same), with its
// usage text.
CommandLineShape serverCommandLine(const QString &version);

} // namespace kuv
