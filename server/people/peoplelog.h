#pragma once

#include <QLoggingCategory>

// Warnings of the console login and the administrators' accounts.
Q_DECLARE_LOGGING_CATEGORY(lcPeople)
