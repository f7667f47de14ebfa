/*
 * Defines the kuv.people logging category, under which account warnings are written.
 */
#include "server/people/peoplelog.h"

namespace kuv {

Q_LOGGING_CATEGORY(lcPeople, "kuv.people")

} // namespace kuv
