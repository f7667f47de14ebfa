/*
 * Defines the category declared in the header, filtered as "kuv.people".
 */
#include "server/people/peoplelog.h"

Q_LOGGING_CATEGORY(lcPeople, "kuv.people")
