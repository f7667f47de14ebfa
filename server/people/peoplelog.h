#pragma once

#include <QLoggingCategory>

namespace kuv {

// Warnings of the console login and the administrators' accounts.
Q_DECLARE_LOGGING_CATEGORY(lcPeople)

} // namespace kuv
