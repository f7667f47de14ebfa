/*
 * Defines the category by which logging rules can filter protocol messages.
 */
#include "common/protocollog.h"

Q_LOGGING_CATEGORY(lcProtocol, "kuv.protocol")
