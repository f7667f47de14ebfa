/*
 * Walks the command line once, from left to right, and stops at the first word that settles the
 * outcome. Help and version go to `out` with status 0, a refusal goes to `err` with the usage
 * text, and nullopt means that every word examined was acceptable. Option values are skipped, not
 * interpreted.
 */
#include "common/standardoptions.h"

namespace {

// Qt's own options of a program with windows (QGuiApplication, QApplication, xcb).
const QStringList QT_VALUED = {
    QStringLiteral("-platform"),     QStringLiteral("-platformpluginpath"),
    QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
    QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
    QStringLiteral("-qwindowtitle"), QStringLiteral("-display"),
    QStringLiteral("-geometry"),     QStringLiteral("-style"),
    QStringLiteral("-stylesheet"),   QStringLiteral("-session"),
};
const QStringList QT_FLAGS = {
    QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
    QStringLiteral("-dograb"),  QStringLiteral("-sync"),
};

// Ends the text with exactly one added line break if it has none, and flushes because the program
// may end right after.
void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
    std::fflush(stream);
}

int refuse(const CommandLineShape &shape, const QString &why, std::FILE *err)
{
    print(err, shape.program + QStringLiteral(": ") + why);
    print(err, shape.usage);
    return EXIT_USAGE_ERROR;
}

} // namespace

std::optional<int> answerStandardOptions(const QStringList &arguments, const CommandLineShape &shape,
                                         std::FILE *out, std::FILE *err)
{
    // Word 0 is the program's name. Order matters: "--help --bogus" prints the usage, while
    // "--bogus --help" is refused when --bogus is unknown.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            print(out, shape.usage);
            return 0;
        }
        if (word == QLatin1String("--version")) {
            print(out, shape.program + QLatin1Char(' ') + shape.version);
            return 0;
        }
        if (word == QLatin1String("--")) {
            // Words after the dashes are left unchecked.
            if (shape.takesWordsAfterDashes)
                return std::nullopt;
            return refuse(shape, QStringLiteral("unexpected argument: --"), err);
        }
        // "--home=DIR" gives the name "--home"; a word without "=" is its own name.
        const QString name = word.section(QLatin1Char('='), 0, 0);
        const bool hasInlineValue = word.contains(QLatin1Char('=')) && word.startsWith(QLatin1String("--"));
        // The program's own options are matched by name, Qt's by the whole word.
        const bool flag = shape.flags.contains(name) || (shape.takesQtOptions && QT_FLAGS.contains(word));
        const bool valued = shape.valued.contains(name) || (shape.takesQtOptions && QT_VALUED.contains(word));
        if (flag && !hasInlineValue)
            continue;
        if (flag)
            return refuse(shape, name + QStringLiteral(" takes no value"), err);
        if (valued && hasInlineValue)
            continue;
        if (valued) {
            // An option standing last has no next word to take as its value.
            if (i + 1 >= arguments.size())
                return refuse(shape, word + QStringLiteral(" needs a value"), err);
            // Steps over the value, so it is not tested as an option: in "--home --help" the
            // second word is the folder.
            ++i;
            continue;
        }
        if (word.startsWith(QLatin1Char('-')))
            return refuse(shape, QStringLiteral("unknown option: ") + word, err);
        return refuse(shape, QStringLiteral("unexpected argument: ") + word, err);
    }
    return std::nullopt;
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
