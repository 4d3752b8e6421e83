/*
 * Builds a table's SQL and converts its values from one list of columns. A store names columns,
 * takes the statement text and passes its values through bind or params, which both use toDb; rows
 * come back through fromRecord, which uses fromDb for the columns the table has. Names are
 * compared without regard to case, since the engines can return them in different spellings. No
 * method changes the description, so one object can serve many statements.
 */
#include "core/data/tabledesc.h"
#include "core/data/sqldialect.h"
#include <QByteArray>
#include <QSqlQuery>
#include <QSqlRecord>

TableDesc::TableDesc(const QString &table, const QList<Column> &columns, const QString &identity)
    : m_table(table), m_identity(identity), m_columns(columns)
{
}

QStringList TableDesc::columnNames() const
{
    QStringList out;
    for (const Column &c : m_columns)
        out << c.name;
    return out;
}

// PostgreSQL folds unquoted names to lower case; the description keeps the code's spelling
QString TableDesc::declaredName(const QString &column) const
{
    // The identity is tested on its own because it need not be in m_columns. With a column
    // declared as "Djh", PostgreSQL's "djh" comes back as "Djh"; a name the table lacks, such as
    // an alias "Cnt", becomes "cnt" on either engine, so callers find it under one key.
    if (column.compare(m_identity, Qt::CaseInsensitive) == 0)
        return m_identity;
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.name;
    return column.toLower();
}

bool TableDesc::has(const QString &column) const
{
    if (column.compare(m_identity, Qt::CaseInsensitive) == 0)
        return true;
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TableDesc::Type TableDesc::type(const QString &column) const
{
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type;
    // The identity normally ends here, but so does a name the table lacks; a caller that cannot be
    // sure of the name must ask has() first, as fromRecord does.
    return Type::Integer;
}

QString TableDesc::caption(const QString &column) const
{
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.caption.isEmpty() ? c.name : c.caption;
    return column;
}

int TableDesc::width(const QString &column) const
{
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.width;
    return 0;
}

const TableDesc::Column &TableDesc::require(const QString &column) const
{
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    // qFatal ends the program, so no reference has to be returned for a missing column.
    qFatal("%s has no column %s", qPrintable(m_table), qPrintable(column));
}

QString TableDesc::unknownColumn(const QStringList &columns) const
{
    for (const QString &c : columns)
        if (!has(c))
            return c;
    return {};
}

QString TableDesc::selectSql(const QStringList &columns, const QString &where, const QString &orderBy) const
{
    // The identity is put in front only for the default list; a caller that names its own columns
    // must name the identity too if it needs the key.
    const QStringList cols = columns.isEmpty() ? QStringList{m_identity} + columnNames() : columns;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), m_table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

QString TableDesc::insertSql(const QStringList &columns) const
{
    QStringList params;
    // Placeholders bear the column names, which is what lets bind and params match values by key.
    // Columns a and b of table t with identity iid give "INSERT INTO t (a, b) VALUES (:a, :b)
    // RETURNING iid", and the new key is read from the statement's first row.
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
        .arg(m_table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), m_identity);
}

QString TableDesc::updateSql(const QStringList &columns) const
{
    QStringList sets;
    for (const QString &c : columns)
        sets << QStringLiteral("%1 = :%1").arg(c);
    // The identity is a placeholder as well, so the bound values must include it beside the
    // changed columns. The column list must not be empty, as SET needs at least one assignment.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :%3").arg(m_table, sets.join(QStringLiteral(", ")), m_identity);
}

QString TableDesc::deleteSql() const
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = :%2").arg(m_table, m_identity);
}

QVariant TableDesc::toDb(const QSqlDatabase &db, const QString &column, const QVariant &value) const
{
    const Type t = type(column);
    // An invalid value becomes a NULL of the column's own type. A null value that is valid does
    // the same except for text, which goes on to the second switch and is stored as empty.
    if (!value.isValid() || (value.isNull() && t != Type::Text))
        switch (t) {
        case Type::DateTime:
            return SqlDialect::toDb(db, QDateTime());
        case Type::Number:
            return QVariant(QMetaType(QMetaType::Double));
        case Type::Integer:
            return QVariant(QMetaType(QMetaType::Int));
        case Type::Bool:
            return QVariant(QMetaType(QMetaType::Bool));
        case Type::Bytes:
            return QVariant(QMetaType(QMetaType::QByteArray));
        case Type::Text:
            return QVariant(QMetaType(QMetaType::QString));
        }
    switch (t) {
    case Type::Text: {
        const QString s = value.toString();
        // The drivers bind a null QString as NULL, so it is swapped for an empty string that is
        // not null.
        return s.isNull() ? QStringLiteral("") : s;
    }
    case Type::Number:
        return value.toDouble();
    case Type::Integer:
        return value.toInt();
    case Type::DateTime:
        // Going through dateTimeFromDb lets a QDate, a QDateTime or text in a known format end in
        // the engine's one form: "2024-03-05" is bound as that day's midnight. Text in no known
        // format becomes NULL.
        return SqlDialect::toDb(db, SqlDialect::dateTimeFromDb(value));
    case Type::Bool:
        return BoolFromDb(value);
    case Type::Bytes:
        return value.toByteArray();
    }
    return value;
}

void TableDesc::bind(QSqlQuery &q, const QSqlDatabase &db, const QVariantMap &values) const
{
    // Keys are bare column names and the colon is added here; each key needs a placeholder in the
    // prepared statement.
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), toDb(db, it.key(), it.value()));
}

QVariantMap TableDesc::params(const QSqlDatabase &db, const QVariantMap &values) const
{
    QVariantMap out;
    for (auto it = values.begin(); it != values.end(); ++it)
        out.insert(QLatin1Char(':') + it.key(), toDb(db, it.key(), it.value()));
    return out;
}

QVariant TableDesc::fromDb(const QString &column, const QVariant &value) const
{
    if (value.isNull())
        return {};
    switch (type(column)) {
    case Type::Text:
        return value.toString();
    case Type::Number:
        return value.toDouble();
    case Type::Integer:
        return value.toInt();
    case Type::DateTime: {
        const QDateTime dt = SqlDialect::dateTimeFromDb(value);
        // A stored date that cannot be read is returned like NULL, so callers have one empty case
        // to test.
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case Type::Bool:
        return BoolFromDb(value);
    case Type::Bytes:
        return value.toByteArray();
    }
    return value;
}

QVariantMap TableDesc::fromRecord(const QSqlRecord &record) const
{
    QVariantMap out;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = declaredName(record.fieldName(i));
        // Fields from outside the table, such as counts or joined columns, pass unconverted:
        // type() would call them Integer and turn their text into 0. If two fields share a name,
        // the later one replaces the earlier in the map.
        out.insert(name, has(name) ? fromDb(name, record.value(i)) : record.value(i));
    }
    return out;
}

bool BoolFromDb(const QVariant &value)
{
    if (value.isNull())
        return false;
    // QVariant's own toBool takes only empty text, "0" and "false" as false, so "f", "n" and "no"
    // would read as true. Here " F " is trimmed and lowered to "f" and gives false, while "t"
    // gives true.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString s = value.toString().trimmed().toLower();
        return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("f")
                 || s == QLatin1String("no") || s == QLatin1String("n"));
    }
    return value.toBool();
}
