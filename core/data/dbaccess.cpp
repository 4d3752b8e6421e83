#include "core/data/dbaccess.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QVariant>

namespace {
// PostgreSQL, as SqlDialect::isPostgres tells it (sqldialect includes this unit, not the reverse)
bool onServer(const QSqlDatabase &db) { return db.driverName().startsWith(QLatin1String("QPSQL")); }
}

bool DbAccess::connectionLost(const QSqlDatabase &db, const QSqlError &error)
{
    if (DbError::classify(error) == DbError::Kind::ConnectionLost)
        return true;
    // after a drop the driver marks the connection closed and reports later statements
    // without any error text
    return onServer(db) && !db.isOpen();
}

bool DbAccess::reopen(QSqlDatabase db)
{
    if (!onServer(db))
        return db.isOpen();
    db.close();
    return db.open();
}

bool DbAccess::read(QSqlDatabase db, QSqlQuery &q, const std::function<void(QSqlQuery &)> &prepare, DbError *error)
{
    // a statement that did not prepare keeps the prepare's cause: running it anyway gives a
    // driver error without one (an embedded file's missing table read as a lost connection)
    prepare(q);
    if (!q.lastError().isValid() && q.exec())
        return true;
    QSqlError failure = q.lastError();
    if (connectionLost(db, failure)) {
        if (reopen(db)) {
            QSqlQuery again(db);
            again.setForwardOnly(q.isForwardOnly());
            prepare(again);
            const bool ok = !again.lastError().isValid() && again.exec();
            failure = again.lastError();
            q = std::move(again);
            if (ok)
                return true;
        }
        if (error) {
            *error = DbError(failure);
            if (!error->isError())
                *error = DbError::connectionLost(db.lastError().text());
        }
        return false;
    }
    if (error)
        *error = DbError(failure);
    return false;
}

DbError DbAccess::writeFailed(QSqlDatabase db, const QSqlError &error)
{
    if (!connectionLost(db, error))
        return DbError(error);
    DbError e(error);
    if (e.kind() != DbError::Kind::ConnectionLost)
        e = DbError::connectionLost(error.text());
    reopen(db);   // for whatever the operator does next
    return e;
}

QString DbAccess::clean(const QString &typed)
{
    if (!typed.contains(QChar(0)))
        return typed;
    QString out = typed;
    out.remove(QChar(0));
    return out;
}

QHash<QString, int> DbAccess::textWidths(const QSqlDatabase &db, const QString &table)
{
    QHash<QString, int> out;
    QSqlQuery q(db);
    if (onServer(db)) {
        q.prepare(QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = :t "
                                 "AND character_maximum_length IS NOT NULL"));
        q.bindValue(QStringLiteral(":t"), table.toLower());
        if (q.exec())
            while (q.next())
                out.insert(q.value(0).toString().toLower(), q.value(1).toInt());
        return out;
    }
    // SQLite keeps the declared type as written: VARCHAR(50), CHAR(3)
    static const QRegularExpression declared(
        QStringLiteral("^\\s*(?:N?VAR)?CHAR(?:ACTER)?(?:\\s+VARYING)?\\s*\\(\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(:t)"));
    q.bindValue(QStringLiteral(":t"), table);
    if (q.exec()) {
        while (q.next()) {
            const QRegularExpressionMatch m = declared.match(q.value(1).toString());
            if (m.hasMatch())
                out.insert(q.value(0).toString().toLower(), m.captured(1).toInt());
        }
    }
    return out;
}

DbError DbAccess::fitTexts(const QSqlDatabase &db, const QString &table, const QList<TextField> &fields)
{
    if (fields.isEmpty())
        return {};
    for (const TextField &f : fields)
        *f.value = clean(*f.value);
    const QHash<QString, int> widths = textWidths(db, table);
    for (const TextField &f : fields) {
        const int width = widths.value(f.column.toLower());
        // the engines count characters, not UTF-16 units
        if (width > 0 && f.value->toUcs4().size() > width)
            return DbError::tooLong(f.caption, width);
    }
    return {};
}
