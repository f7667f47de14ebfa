#pragma once

#include "server/web/api/httprequest.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kuv {

// One API request that has passed the checks: the request, the values of its path's
// placeholders in order, its JSON body (empty for none), and the logged-in web user, who is
// the administrator of whatever the request writes.
struct ApiCall {
    const HttpRequest &request;
    QStringList params;
    QJsonObject body;
    QString user;
    QString address;
    QByteArray sessionId;

    QString param(int i) const { return params.value(i); }
};

} // namespace kuv
