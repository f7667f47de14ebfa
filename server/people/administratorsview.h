#pragma once

#include "server/people/administratorpasswords.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace kuv {

// The administrators' view: the USERS rows that the last login attempt opened on the café
// connection (every administrator after a login as the chief administrator, only the
// user's own row otherwise). The console's administrators grid shows it as one column
// "Administrator Name"; its current row is the administrator whose password a password
// change writes; a request from the server machine itself is checked against its rows
// (AdministratorPasswords does every check). Passwords are never shown.
class AdministratorsView : public QAbstractTableModel
{
    Q_OBJECT
public:
    static inline const QString COLUMN_HEADING = QStringLiteral("Administrator Name");

    explicit AdministratorsView(const QSqlDatabase &cafe, QObject *parent = nullptr);

    // Every row of USERS ordered by USERNAME; the current row becomes the first. False with
    // *error set when the table cannot be read; the view is then empty.
    bool openEveryone(QString *error = nullptr);

    // Only the rows whose USERNAME is exactly userName, ordered by USERNAME.
    bool openOwnRow(const QString &userName, QString *error = nullptr);

    // The same list object for the view's whole life: every open re-fills it in place, so
    // whoever holds it (the request handler) sees what the last login opened.
    const QList<AdministratorRow> &rows() const { return m_rows; }

    // -1 when the view is empty.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Stores a hash of plain trimmed as the row's password. The row is written only while
    // the table still holds what the view read; false with *error set otherwise.
    bool writePassword(int row, const QString &plain, QString *error = nullptr);
    // The same with the hash already made (off the event loop) for the administrator `was`
    // describes, wherever the view holds it now.
    bool writePasswordHash(const AdministratorRow &was, const QString &hash, QString *error = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool open(const Result<QList<AdministratorRow>> &read, QString *error);

    QSqlDatabase m_cafe;
    QList<AdministratorRow> m_rows;
    int m_currentRow = -1;
};

} // namespace kuv
