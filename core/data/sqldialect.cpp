/*
 * Turns a connection into the SQL text, bound values and locks that its engine needs. The driver
 * name alone decides the engine, and it is asked again at each call, so nothing is remembered
 * here. A writing command follows one path: beginWrite opens the transaction, lockKey or forUpdate
 * guards what it reads, and finishTransaction ends it. The statistics functions act only on an
 * open SQLite database and report no errors, since missing statistics can slow a query but do not
 * change its result.
 */
#include "core/data/sqldialect.h"
#include "core/data/appconst.h"
#include "core/data/dbaccess.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace SqlDialect;

Engine SqlDialect::engineOf(const QSqlDatabase &db)
{
    // Any driver name without this prefix counts as SQLite, even the empty name of an invalid
    // connection.
    return db.driverName().startsWith(QLatin1String("QPSQL")) ? Engine::Postgres : Engine::Sqlite;
}

bool SqlDialect::isPostgres(const QSqlDatabase &db) { return engineOf(db) == Engine::Postgres; }

QString SqlDialect::likeOperator(const QSqlDatabase &db)
{
    // SQLite's LIKE already ignores the case of ASCII letters, while PostgreSQL's LIKE does not.
    return isPostgres(db) ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
}

QString SqlDialect::orderTerm(const QSqlDatabase &db, const QString &column, bool descending)
{
    // PostgreSQL sorts NULL as larger than every value and SQLite as smaller, so only PostgreSQL
    // needs the order of NULLs spelled out. Column "a" descending gives "a DESC NULLS LAST" there
    // and "a DESC" on SQLite.
    if (isPostgres(db))
        return column + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    return descending ? column + QStringLiteral(" DESC") : column;
}

QString SqlDialect::startsWithPattern(const QString &text)
{
    QString p;
    p.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The escape character must be escaped too, or a "!" in the text would swallow the
        // character after it. "5%_a!" becomes "5!%!_a!!%", where only the last "%" is a wildcard;
        // empty text becomes "%", which matches every non-NULL value.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('!');
        p += c;
    }
    return p + QLatin1Char('%');
}

QString SqlDialect::identityColumn(const QSqlDatabase &db)
{
    return isPostgres(db) ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqlDialect::dateTimeType(const QSqlDatabase &db)
{
    return isPostgres(db) ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
}

QString SqlDialect::blobType(const QSqlDatabase &db)
{
    return isPostgres(db) ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

QString SqlDialect::doubleType(const QSqlDatabase &db)
{
    return isPostgres(db) ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
}

QString SqlDialect::expand(const QSqlDatabase &db, QString ddl)
{
    ddl.replace(QLatin1String("%IDENTITY%"), identityColumn(db));
    ddl.replace(QLatin1String("%DATETIME%"), dateTimeType(db));
    ddl.replace(QLatin1String("%BLOB%"), blobType(db));
    ddl.replace(QLatin1String("%DOUBLE%"), doubleType(db));
    return ddl;
}

QVariant SqlDialect::toDb(const QSqlDatabase &db, const QDateTime &value)
{
    // The NULL carries the type that a valid value would have on this engine, so a column is bound
    // with one type whether or not it is filled.
    if (!value.isValid())
        return QVariant(isPostgres(db) ? QMetaType(QMetaType::QDateTime) : QMetaType(QMetaType::QString));
    if (isPostgres(db))
        return value;
    // ISO text sorts and compares like the date it holds
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant SqlDialect::toDb(const QSqlDatabase &db, const QDate &value)
{
    // A date is stored as its midnight: 5 March 2024 becomes "2024-03-05 00:00:00" on SQLite. An
    // invalid date takes the NULL path of the other overload.
    return toDb(db, value.isValid() ? QDateTime(value, QTime(0, 0)) : QDateTime());
}

QDateTime SqlDialect::dateTimeFromDb(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString s = value.toString().trimmed();
    // A format has to match the whole text, so "2024-03-05" fails the first three and is read by
    // the last as midnight. Text that fits none gives an invalid QDateTime, the same answer as
    // NULL.
    for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

QDate SqlDialect::dateFromDb(const QVariant &value) { return dateTimeFromDb(value).date(); }

bool SqlDialect::tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    // PostgreSQL holds unquoted names in lower case, so the lowered parameter matches directly;
    // SQLite keeps the spelling of the CREATE statement and needs lower(name). A query that fails
    // also answers false.
    q.prepare(isPostgres(db) ? QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                              "table_schema = current_schema() AND table_name = :t")
                             : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                              "lower(name) = :t"));
    q.bindValue(QStringLiteral(":t"), table.toLower());
    return q.exec() && q.next();
}

void SqlDialect::setSqliteBusyTimeout(QSqlDatabase &db)
{
    QStringList options = db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // An earlier timeout is taken out first, so repeated calls on one connection leave a single
    // entry; the other options stay. The value is in milliseconds, so a blocked statement waits up
    // to 5 seconds.
    options.removeIf([](const QString &o) { return o.trimmed().startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT")); });
    options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

void SqlDialect::useWriteAheadLog(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // with the log a commit need not wait for the disk: the file stays whole, and only the
    // last commits before a power cut can be lost; a batched import commits many times
    if (q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next()
        && q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

void SqlDialect::keepTemporariesInMemory(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
}

void SqlDialect::gatherStatisticsIfMissing(QSqlDatabase &db)
{
    if (isPostgres(db) || !db.isOpen())
        return;
    QSqlQuery q(db);
    // SQLite creates sqlite_stat1 at the first ANALYZE, and the table can exist with no rows, so
    // both cases count as missing.
    if (!tableExists(db, QStringLiteral("sqlite_stat1"))
        || (q.exec(QStringLiteral("SELECT 1 FROM sqlite_stat1 LIMIT 1")) && !q.next())) {
        // The SELECT is ended before ANALYZE writes to the table it was reading.
        q.finish();
        gatherStatistics(db);
    }
}

void SqlDialect::gatherStatistics(QSqlDatabase &db)
{
    if (isPostgres(db) || !db.isOpen())
        return;
    QSqlQuery q(db);
    // a sample of each index is enough for the planner and keeps a million rows quick
    q.exec(QStringLiteral("PRAGMA analysis_limit=1000"));
    // the tables the planner chooses indexes of; not the text index's own tables, which only
    // the index reads, by key, and whose counting (a table without an index is read whole)
    // would be most of the time at a million rows
    QStringList tables;
    if (q.exec(QStringLiteral("SELECT t.name FROM pragma_table_list t WHERE t.schema = 'main' AND t.type = 'table' "
                              "AND t.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                              "AND EXISTS (SELECT 1 FROM pragma_index_list(t.name))")))
        while (q.next())
            tables << q.value(0).toString();
    q.finish();
    // One transaction holds all the ANALYZE statements, so they cost one commit and not one for
    // each table.
    if (tables.isEmpty() || !q.exec(QStringLiteral("BEGIN")))
        return;
    // The loop copies each name because replace changes it; an inner quote is doubled, so a"b is
    // written as "a""b".
    for (QString t : std::as_const(tables))
        q.exec(QStringLiteral("ANALYZE \"%1\"").arg(t.replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    // A COMMIT that fails, for instance on a busy file, can leave the transaction open, and the
    // next BEGIN on this connection would then fail.
    if (!q.exec(QStringLiteral("COMMIT")))
        q.exec(QStringLiteral("ROLLBACK"));
}

void SqlDialect::refreshStatistics(QSqlDatabase &db)
{
    if (isPostgres(db) || !db.isOpen())
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA analysis_limit=1000"));
    // SQLite itself decides here which tables have changed enough to be analysed again, so the
    // call is cheap when little was written.
    q.exec(QStringLiteral("PRAGMA optimize"));
}

bool SqlDialect::beginWrite(QSqlDatabase db, DbError *error)
{
    bool ok;
    QSqlError e;
    if (isPostgres(db)) {
        ok = db.transaction();
        e = db.lastError();
    } else {
        // the driver's own transaction() says only BEGIN; its commit() and rollback() end this
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // The error is read from the query, as BEGIN IMMEDIATE ran through it and not through the
        // connection's transaction().
        e = q.lastError();
    }
    if (ok)
        return true;
    // This runs even when the caller passes no error, because its work on the connection is wanted
    // as well as the cause.
    const DbError failed = DbAccess::writeFailed(db, e);
    if (error)
        *error = failed;
    return false;
}

// Shares its keys with lockKey, so numbering a table and a command that locks the same table name
// wait for each other.
bool SqlDialect::lockNumbering(QSqlDatabase db, const QString &key, DbError *error) { return lockKey(db, key, error); }

QString SqlDialect::forUpdate(const QSqlDatabase &db)
{
    return isPostgres(db) ? QStringLiteral(" FOR UPDATE") : QString();
}

bool SqlDialect::lockKey(QSqlDatabase db, const QString &key, DbError *error)
{
    if (!isPostgres(db))
        return true;
    QSqlQuery q(db);
    // The lock number is a hash of the lowered key, so "Ab" and "ab" are one lock. Two different
    // keys with equal hashes merely wait for each other. PostgreSQL frees the lock at commit or
    // rollback, so there is no unlock call, and without an open transaction it would be gone at
    // once.
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:k))"));
    q.bindValue(QStringLiteral(":k"), key.toLower());
    if (q.exec())
        return true;
    const DbError failed = DbAccess::writeFailed(db, q.lastError());
    if (error)
        *error = failed;
    return false;
}

bool SqlDialect::finishTransaction(QSqlDatabase db, bool ok, DbError *error)
{
    if (ok && db.commit())
        return true;
    // The commit's error is read before rollback can replace it. When the work itself failed,
    // *error is left alone, so the reason already stored there survives.
    if (ok && error)
        *error = DbError(db.lastError());
    db.rollback();
    return false;
}
