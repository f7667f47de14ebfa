#pragma once

#include "server/web/api/httpresponse.h"

#include <QString>

namespace kuv {

// The administration pages under /admin/: plain HTML, CSS and JavaScript modules compiled
// into the program, never read from the disk at run time. "/admin" and "/admin/" are the
// page that logs in and then shows the station board.
namespace AdminPages {

inline const QString PREFIX = QStringLiteral("/admin");

// The page or file at `path`; 404 for anything else.
HttpResponse serve(const QString &path);

} // namespace AdminPages

} // namespace kuv
