#pragma once

#include <QString>

// Whether a text is an IPv4 address in its dotted form: four numbers from 0 to 255 with a
// dot between each ("192.168.1.10"). Blanks around it are allowed; nothing else is.
bool isDottedIpv4(const QString &text);
