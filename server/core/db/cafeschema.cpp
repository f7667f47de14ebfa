#include "server/core/db/cafeschema.h"

#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"

namespace kuv {

namespace {

using T = ColumnType;

CafeColumn col(const char *name, ColumnType type)
{
    return CafeColumn{QLatin1String(name), type};
}

CafeColumn zeroed(const char *name, ColumnType type)
{
    return CafeColumn{QLatin1String(name), type, 0.0};
}

QList<CafeTable> buildLayout()
{
    return {
        {QStringLiteral("PC"),
         {col(PC_KEY_COLUMN, T::Counter), col("PCNO", T::Text), col("IP", T::Text),
          col("START", T::DateTime), col("SETMIN", T::Number), col("USED", T::Number),
          col("REMAIN", T::Number), col("MEMBER", T::Text), col("STATUS", T::Text),
          zeroed("RATEPERHOUR", T::Number), zeroed("MEMBERFLAG", T::Number),
          zeroed("ADVPAY", T::Currency), zeroed("FREEMIN", T::Number),
          zeroed("PAUSEMIN", T::Number), col("PAUSEDT", T::DateTime), col("PAUSES", T::Text),
          // The station's hardware address for Wake-on-LAN, "aa:bb:cc:dd:ee:ff".
          col("MAC", T::Text),
          // The ID of the station's zone; empty for none.
          col("ZONE", T::Number)},
         {}},
        {QStringLiteral("ACCOUNTING"),
         {col("ID", T::Counter), col("PCNO", T::Text), col("START", T::DateTime),
          col("USEDMINS", T::Number), col("RATEPERMINS", T::Number),
          zeroed("RATEPERHOUR", T::Currency), col("AMOUNT", T::Currency),
          zeroed("PAID", T::YesNo), col("ADMIN", T::Text), col("MEMBER", T::Text),
          zeroed("MEMBERFLAG", T::Number), zeroed("FREEMIN", T::Number),
          zeroed("PAUSEMIN", T::Number), col("RATENOTE", T::Text)},
         // A station's bill reads its unpaid records; the reports and the purge read a period.
         {{QStringLiteral("PCNO"), QStringLiteral("PAID")}, {QStringLiteral("START")}}},
        {QStringLiteral("BILLOTHERS"),
         {col(BILLOTHERS_KEY_COLUMN, T::Counter), col("PCNO", T::Text), col("ADMIN", T::Text),
          col("MEMBER", T::Text), col("DESCRIPT", T::Text), zeroed("QTY", T::Number),
          zeroed("UNITPRICE", T::Currency),
          col("AMOUNT", T::Currency), zeroed("START", T::Number), zeroed("PAID", T::YesNo),
          col("SHIFT", T::Number)},
         // Other income is read by period.
         {{QStringLiteral("START")}}},
        {QStringLiteral("CASH"),
         {col("ID", T::Counter), CafeColumn{QStringLiteral("START"), T::DateTime, std::nullopt, true},
          col("PCNO", T::Text), col("ADMIN", T::Text), zeroed("TOTALAMT", T::Currency),
          zeroed("CASHRECV", T::Currency), zeroed("CHANGE", T::Currency), col("SHIFT", T::Number)},
         {{QStringLiteral("PCNO")}, {QStringLiteral("ADMIN")}, {QStringLiteral("START")}}},
        {QStringLiteral("OTHERSDESC"),
         {col("ID", T::Counter), col("DESCRIPT", T::Text), zeroed("UNITPRICE", T::Currency)},
         {}},
        {QStringLiteral("RATES"),
         {col("ID", T::Counter), col("DESCRIPT", T::Text), zeroed("RATE", T::Currency)},
         {}},
        {QStringLiteral("INITVAR"), {col("ID", T::Text), col("VAL", T::Text)}, {}},
        {QStringLiteral("USERS"), {col("USERNAME", T::Text), col("PASSWORD", T::Text)}, {}},
        {QStringLiteral("MEMBERS"),
         {col("USERNAME", T::Text), col("PASSWORD", T::Text), col("TIMELEFT", T::Number),
          col("INITIALTIME", T::Number)},
         // Every login and every deduction finds its member by name.
         {{QStringLiteral("USERNAME")}}},
        // Prepaid tickets: PIN holds a password hash; STATION is the PCNO of the station a
        // ticket is in use on, empty while it is free; EXPIRES is the last day it is valid
        // ('YYYY-MM-DD'), empty for none.
        {QStringLiteral("TICKETS"),
         {col("NUMBER", T::Text), col("PIN", T::Text), zeroed("MINUTESLEFT", T::Number),
          zeroed("MINUTESSOLD", T::Number), zeroed("PRICE", T::Currency),
          col("SOLDAT", T::DateTime), col("SOLDBY", T::Text), col("EXPIRES", T::Text),
          col("STATION", T::Text)},
         // Every ticket login finds its ticket by number.
         {{QStringLiteral("NUMBER")}}},
        // Rates by time of day: DAYS lists the days of the week it holds on as digits (1 is
        // Monday, 7 Sunday); FROMTIME and TOTIME are 'HH:MM', TOTIME excluded, a TOTIME not
        // after FROMTIME running past midnight into the next day.
        {QStringLiteral("RATESCHEDULE"),
         {col("ID", T::Counter), col("DAYS", T::Text), col("FROMTIME", T::Text),
          col("TOTIME", T::Text), zeroed("RATE", T::Currency),
          // The zone whose line it is; empty for the café's own lines.
          col("ZONE", T::Number)},
         {}},
        // The café's zones, each with its rate per hour (0: the café's default).
        {QStringLiteral("ZONES"),
         {col("ID", T::Counter), col("NAME", T::Text), zeroed("RATE", T::Currency)},
         {}},
        // The counter's shifts: who opened one when with which float, and, once closed, the
        // cash it expected and the cash counted. CLOSED is empty while the shift is open; CARRIEDIN
        // is how many cash records saved while no shift was open it found waiting.
        // A CASH or BILLOTHERS row names its shift in SHIFT once that shift is closed; empty,
        // it waits for the shift that closes next, 0 marks a row from before shifts were kept.
        {QStringLiteral("SHIFTS"),
         {col("ID", T::Counter), col("ADMIN", T::Text), col("OPENED", T::DateTime),
          col("CLOSED", T::DateTime), col("CLOSEDBY", T::Text), zeroed("OPENINGFLOAT", T::Currency),
          zeroed("CASHTAKEN", T::Currency), zeroed("CHANGEGIVEN", T::Currency),
          zeroed("EXPECTED", T::Currency), col("COUNTED", T::Currency),
          zeroed("CARRIEDIN", T::Number)},
         {}},
    };
}

} // namespace

QString columnDefinition(SqlEngine engine, const CafeColumn &column)
{
    QString definition = column.name + QLatin1Char(' ') + columnTypeName(engine, column.type);
    if (column.notNull)
        definition += QLatin1String(" NOT NULL");
    if (column.defaultValue)
        definition += QLatin1String(" DEFAULT ") + QString::number(*column.defaultValue);
    return definition;
}

QString indexName(const CafeTable &table, const QStringList &columns)
{
    // Index names are shared by all tables of a database, so each carries its table's name.
    return table.name + QLatin1Char('_') + columns.join(QLatin1Char('_'));
}

QString createIndexStatement(const CafeTable &table, const QStringList &columns)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(indexName(table, columns), table.name, columns.join(QLatin1String(", ")));
}

QString createIndexStatement(const CafeTable &table, const QString &column)
{
    return createIndexStatement(table, QStringList{column});
}

const QList<CafeTable> &cafeLayout()
{
    static const QList<CafeTable> layout = buildLayout();
    return layout;
}

const CafeTable *cafeTable(const QString &name)
{
    for (const CafeTable &table : cafeLayout()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

const CafeColumn *cafeColumn(const CafeTable &table, const QString &name)
{
    for (const CafeColumn &column : table.columns) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

QString createTableStatement(SqlEngine engine, const CafeTable &table)
{
    QStringList definitions;
    for (const CafeColumn &column : table.columns)
        definitions.append(columnDefinition(engine, column));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, definitions.join(QLatin1String(", ")));
}

bool createCafeSchema(const QSqlDatabase &db, QString *error)
{
    const SqlEngine engine = engineOf(db);
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.error();
        return false;
    }
    for (const CafeTable &table : cafeLayout()) {
        QStringList statements{createTableStatement(engine, table)};
        for (const QStringList &columns : table.indexes)
            statements.append(createIndexStatement(table, columns));
        for (const QString &statement : statements) {
            if (const Result<void> ran = runStatement(db, statement); !ran) {
                *error = QStringLiteral("%1: %2").arg(statement, ran.error());
                return false;
            }
        }
    }
    if (!transaction.commit()) {
        *error = transaction.error();
        return false;
    }
    return true;
}

void dropCafeSchema(const QSqlDatabase &db)
{
    for (const CafeTable &table : cafeLayout()) {
        // NOTE: A table that will not go is left; the next one is tried all the same.
        if (tableExists(db, table.name))
            static_cast<void>(runStatement(db, QStringLiteral("DROP TABLE %1").arg(table.name)));
    }
}

} // namespace kuv
