#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace kuv {

// The form fields of one HTTP request: the query string of the request line and a
// URL-encoded body, nothing else, so a header or the path can never pass for a field. Names
// are whole field names compared without regard to letter case; values are URL-decoded
// ("+" is a space) from ISO-8859-1. The first occurrence of a name counts.
class WebForm
{
public:
    static WebForm parse(const QByteArray &request);

    // "" when the field is missing.
    QString GetFormVariable(const QString &name) const;
    bool contains(const QString &name) const;

private:
    void addEncoded(const QByteArray &encoded);

    QHash<QString, QString> m_fields;
};

} // namespace kuv
