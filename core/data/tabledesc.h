#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;
class QSqlRecord;

// One table as its stores see it: its name, its identity column and its columns with their
// types. Stores build their select, insert and update from it and bind every value through
// it, so a value reads back the same on both engines (dates as QDateTime, Booleans as bool,
// numbers as double) and no column name comes from anywhere but code. It is the one
// description of the table: grids take their captions, widths and kinds from it, imports
// their cell kinds, and every column a grid, editor or import names is checked against it.
class TableDesc
{
public:
    enum class Type { Text, Number, Integer, DateTime, Bool, Bytes };
    struct Column {
        QString name;
        Type type;
        QString caption = {};   // what the windows call it; names a text that is too long
        int width = 0;          // its width in a list grid; 0: the grid's default
    };

    TableDesc(const QString &table, const QList<Column> &columns, const QString &identity = QStringLiteral("iid"));

    const QString &name() const { return m_table; }
    const QString &identity() const { return m_identity; }
    const QList<Column> &columns() const { return m_columns; }
    QStringList columnNames() const;   // without the identity
    bool has(const QString &column) const;
    Type type(const QString &column) const;         // Integer for the identity
    QString caption(const QString &column) const;   // the column's name when it has none
    int width(const QString &column) const;         // 0 when it has none
    // The column, for code that names it: a name the table lacks is a fault of the program,
    // which stops there with both names (in every build) rather than read or write nothing.
    const Column &require(const QString &column) const;

    // "SELECT <columns> FROM <table> [WHERE …] [ORDER BY …]"; no columns: the identity and
    // every column. `where` and `orderBy` are code constants with named parameters.
    QString selectSql(const QStringList &columns = {}, const QString &where = {}, const QString &orderBy = {}) const;
    // "INSERT … VALUES (:col …) RETURNING <identity>"
    QString insertSql(const QStringList &columns) const;
    // "UPDATE … SET col = :col … WHERE <identity> = :<identity>"
    QString updateSql(const QStringList &columns) const;
    QString deleteSql() const;   // by the identity

    // Binds values[col] to ":col", converted for the engine by the column's type. An invalid
    // QVariant binds NULL; a text value is never NULL (a null string binds as empty text).
    void bind(QSqlQuery &q, const QSqlDatabase &db, const QVariantMap &values) const;
    // The same values as named parameters (":col"), for DbStatement.
    QVariantMap params(const QSqlDatabase &db, const QVariantMap &values) const;
    QVariant toDb(const QSqlDatabase &db, const QString &column, const QVariant &value) const;
    // A stored value as the program uses it; NULL stays an invalid QVariant.
    QVariant fromDb(const QString &column, const QVariant &value) const;
    QVariantMap fromRecord(const QSqlRecord &record) const;

    // The first name among `columns` that the table does not have; empty when all are known.
    QString unknownColumn(const QStringList &columns) const;

private:
    QString declaredName(const QString &column) const;
    QString m_table;
    QString m_identity;
    QList<Column> m_columns;
};

// A stored Boolean whatever the engine gave back: bool, 0/1, "true"/"false", "t"/"f".
bool BoolFromDb(const QVariant &value);
