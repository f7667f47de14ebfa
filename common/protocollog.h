#pragma once

#include <QLoggingCategory>

// Messages about the wire protocol: unusable settings, datagrams and messages set aside.
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
