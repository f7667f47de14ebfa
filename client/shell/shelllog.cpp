/*
 * Defines the category once; other sources reach it through shelllog.h.
 */
#include "shelllog.h"

Q_LOGGING_CATEGORY(lcShell, "kuv.client.shell")
