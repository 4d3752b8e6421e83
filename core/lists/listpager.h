#pragma once
#include "core/data/dbstore.h"
#include "core/lists/gridquery.h"
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

// What a list column holds, and so how it is shown and exported on every engine: dates as
// yyyy-MM-dd whether the engine stores text or a date, Booleans as a check box (text
// "True"/"False" in exports) whether it stores 1 or true. Auto: from the driver's field type.
enum class TGridKind { Auto, Text, Integer, Number, Date, DateTime, Bool };

// A value of a column of that kind as text: numbers in the general form (NumberText), dates
// yyyy-MM-dd (date-times with H:mm:ss unless at midnight), Booleans "True"/"False", nulls empty.
QString GridCellText(TGridKind kind, const QVariant &value);
bool GridCellBool(const QVariant &value);
TGridKind GridKindOfType(QMetaType type);

// The rows of a list query without a widget, never all held: counted in SQL, read in blocks
// of BlockRows around what is asked for (a few thousand rows kept at most), sorted, located
// and searched in SQL, and streamed whole. A block away from the first is read by key (the
// order's columns and the key of the row next to it), so the far end of a long list costs
// what its first screen does.
class TListPager : public DbStore
{
public:
    using Row = QVector<QVariant>;
    static constexpr int BlockRows = 128;
    // How blocks away from the start are read: by key, or counted off (LIMIT … OFFSET).
    enum class Reads { ByKey, ByOffset };
    // A column the find looks in: its field and how the list shows it.
    struct FindColumn {
        QString field;
        TGridKind kind = TGridKind::Text;
    };

    // When a list's rows are counted: before its first block, or (a search the index does not
    // narrow, whose count tests every row) after it, when asked.
    enum class Count { First, Later };

    // Counts the rows and reads the first block; false with lastError() when it fails (the
    // list is then empty). Count::Later: a list without an indexed condition reads its first
    // block alone, as a plain search does (in order, up to a block); count() is then the rows
    // read until readCount() and setCounted().
    bool load(const QSqlDatabase &db, const TGridQuery &query, Count when = Count::First);
    bool reload();   // the same query again, in its own order
    void clear();    // no rows; reload() reads them again
    bool isOpen() const { return m_open; }
    int count() const { return m_count; }
    bool counted() const { return m_counted; }
    Count counts() const { return m_when; }
    // The rows of the list as they are counted now; false with lastError() when it fails.
    bool readCount(int *rows) const;
    void setCounted(int rows);
    // The count as a statement of its own, to be run elsewhere (another thread's connection
    // to the same database) by countOn(), which keeps nothing of the pager.
    struct CountStatement {
        QString sql;
        QVariantMap values;
    };
    CountStatement countStatement() const;
    static bool countOn(const QSqlDatabase &db, const CountStatement &statement, int *rows, DbError *error);
    // A count made elsewhere failed: lastError() says why.
    void countFailed(const DbError &error) { fail(error); }
    const TGridQuery &query() const { return m_query; }
    QSqlDatabase database() const { return m_db; }

    const QStringList &fieldNames() const { return m_fieldNames; }   // lower case
    // Field types as the rows show them (SQLite's untyped numbers found from the first block).
    const QVector<QMetaType> &fieldTypes() const { return m_fieldTypes; }
    int fieldIndex(const QString &field) const { return int(m_fieldNames.indexOf(field.toLower())); }
    int keyField() const { return m_keyField; }
    QString keyName() const { return m_keyField >= 0 ? m_fieldNames[m_keyField] : QString(); }

    // Sorts by one field in SQL; the key breaks ties.
    void sortBy(const QString &field, bool descending);
    void setReads(Reads reads);
    Reads reads() const { return m_reads; }

    // The row at a position, read with its block when not held; nullptr outside the list.
    const Row *rowAt(int row) const;
    // The row of the record whose key is `key`; -1 when the list has none.
    int rowOfKey(const QVariant &key) const;
    // The first row in the list's order whose field equals the value (or starts with it);
    // -1 when none or when the list has no key.
    int locateRow(const QString &field, const QVariant &value, bool caseInsensitive, bool partial) const;
    // The next row after `from` (wrapping, `from` itself last) for which `shows` holds,
    // candidates found in SQL through the columns' text; -1 when none.
    int findRow(const QString &text, const QList<FindColumn> &columns, int from, const std::function<bool(int)> &shows) const;
    // Every row from the database in the list's order (nothing held), as many as counted (all
    // of them before the count);
    // `row` gets its position and fields and returns false to stop.
    bool streamRows(const std::function<bool(int, Row &)> &row, DbError *error) const;

    // The rows after (or before, nearest first) row x in the list's order, x itself too when
    // `inclusive`; at most `limit`.
    bool readBeside(const Row &x, bool after, bool inclusive, int limit, QVector<Row> *into) const;

    // The next row after `from` (wrapping) that `match` accepts; -1 when none.
    static int linearFind(int count, int from, const std::function<bool(int)> &match);

private:
    struct OrderTerm {
        QString field;
        bool desc = false;
    };
    struct Block {
        QVector<Row> rows;
        quint64 used = 0;
        bool whole = true;   // every row read (none left empty by rows gone since the count)
    };

    bool fetchBlock(int block) const;
    bool readBlockByKey(int block, int want, QVector<Row> *rows) const;
    bool readBlockByOffset(int block, int want, QVector<Row> *rows) const;
    bool rowAtPosition(int pos, Row *at) const;
    bool readRows(const QString &sql, const QVariantMap &binds, int limit, QVector<Row> *into, int offset = 0) const;
    QString withSource(const QString &selectFromQ, const QString &narrowTo = QString()) const;
    QString orderClause(bool reversed = false) const;
    bool fetchBlockAround(int pos, const Row &x) const;
    bool fewOfTable(int rows) const;
    void storeBlock(int block, Block b) const;
    QList<OrderTerm> terms() const;
    QStringList orderParts(const Row &row, bool before, const QString &param, QVariantMap *binds) const;
    QString rowsBeforeSql(const Row &row, QVariantMap *binds) const;
    QString rowsAfterCondition(const Row &row, QVariantMap *binds) const;
    int positionOf(const Row &row) const;
    int firstRowWhere(const QString &condition, const QVariantMap &binds, const Row *after, Row *found,
                      bool few = false) const;
    QString findCondition(const QString &text, const QList<FindColumn> &columns, QVariantMap *binds) const;
    bool exec(class QSqlQuery &q, const QString &sql, const QVariantMap &extra = {}, const QSqlDatabase *db = nullptr) const;

    QSqlDatabase m_db;
    TGridQuery m_query;
    QList<OrderTerm> m_order;
    Reads m_reads = Reads::ByKey;
    bool m_narrow = false;      // few rows: read them through the index, then sort
    QStringList m_fieldNames;   // lower case
    QVector<QMetaType> m_fieldTypes;
    int m_keyField = -1;
    int m_count = 0;
    bool m_counted = true;
    Count m_when = Count::First;
    mutable QHash<int, Block> m_blocks;
    mutable quint64 m_clock = 0;
    bool m_open = false;
};
