#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <optional>

namespace kuv {

class StationOperations;

// The station list as the web last sent it (the API's JSON, the station page's rows), kept
// for a moment: a board that many browsers poll every second is built once per change
// rather than once per browser. It is
// forgotten at every change of the stations that the server makes (operations, the tick, the
// stations' requests), and ages out after FRESH_MS for rows written from elsewhere.
class StationListCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 FRESH_MS = 500;

    explicit StationListCache(StationOperations &operations, QObject *parent = nullptr);

    // The kept answer while it is fresh.
    std::optional<QByteArray> fresh() const;
    void keep(const QByteArray &body);
    void forget();

private:
    QByteArray m_body;
    QElapsedTimer m_age;
};

} // namespace kuv
