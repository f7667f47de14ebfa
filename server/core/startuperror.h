#pragma once

#include <QString>

namespace kuv {

// An error that ends the server's start-up: where it happened and what went wrong.
struct StartupError {
    QString source;
    QString description;

    static inline const QString TITLE = QStringLiteral("ERROR LOADING SOFTWARE");

    // The text of the "ERROR LOADING SOFTWARE" box.
    QString message() const
    {
        return source + QStringLiteral(": ") + description
            + QStringLiteral("Check your manual regarding installation");
    }
};

} // namespace kuv
