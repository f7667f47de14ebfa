#pragma once

#include <QObject>
#include <QString>

namespace kuv {

// The one line of the console's status bar: operations put a progress text in it and clear
// it when done. Kept apart from the widget so that operations work without a window.
class StatusText : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        Q_EMIT changed(m_text);
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void changed(const QString &text);

private:
    QString m_text;
};

} // namespace kuv
