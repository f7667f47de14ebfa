#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// What a program's command line may hold, for the answers every program gives before it
// starts anything, so with or without a display: --help (or -h) prints the usage on standard
// output and ends 0, --version prints the program's name and version and ends 0, and a word
// the program does not take (an unknown option, an option without its value, a stray word)
// is refused with the reason and the usage on standard error and exit status 2.
struct CommandLineShape
{
    QString program;
    QString version;
    // The whole usage text: "usage: ..." lines and one line per option.
    QString usage;
    // Options without a value ("--headless").
    QStringList flags;
    // Options with a value, as the next word or after "=" ("--home DIR", "--home=DIR").
    QStringList valued;
    // Whether Qt's own options of a program with windows (-platform NAME, -style NAME, ...)
    // are taken too: the application object reads them from the same command line.
    bool takesQtOptions = false;
    // Whether words after "--" are taken (they belong to another program).
    bool takesWordsAfterDashes = false;
};

constexpr int EXIT_USAGE_ERROR = 2;

// The exit status to end on at once when the command line asks for help or the version or
// holds what the program does not take, having said so; nullopt when the program goes on.
std::optional<int> answerStandardOptions(const QStringList &arguments, const CommandLineShape &shape,
                                         std::FILE *out = stdout, std::FILE *err = stderr);

// The arguments of main() as text.
QStringList argumentsOf(int argc, char **argv);
