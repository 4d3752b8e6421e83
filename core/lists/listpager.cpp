#include "core/lists/listpager.h"
#include "core/data/appconst.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

TGridKind GridKindOfType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return TGridKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TGridKind::Number;
    case QMetaType::Bool:
        return TGridKind::Bool;
    case QMetaType::QDate:
        return TGridKind::Date;
    case QMetaType::QDateTime:
        return TGridKind::DateTime;
    default:
        return TGridKind::Text;
    }
}

bool GridCellBool(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // text storage: "1", "true", "t" (PostgreSQL's spelling) and the like
        const QString s = v.toString().trimmed().toLower();
        return !s.isEmpty() && s != QLatin1String("0") && s != QLatin1String("false") && s != QLatin1String("f");
    }
    return v.toBool();
}

QString GridCellText(TGridKind kind, const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (kind) {
    case TGridKind::Integer:
        return QString::number(v.toLongLong());
    case TGridKind::Number:
        return NumberText(v.toDouble());
    case TGridKind::Date: {
        const QDate d = SqlDialect::dateFromDb(v);
        return d.isValid() ? d.toString(AppConst::DateFormat) : v.toString();
    }
    case TGridKind::DateTime: {
        const QDateTime dt = SqlDialect::dateTimeFromDb(v);
        if (!dt.isValid())
            return v.toString();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(AppConst::DateFormat);
        return dt.toString(AppConst::DateTimeFormat);
    }
    case TGridKind::Bool:
        return GridCellBool(v) ? QStringLiteral("True") : QStringLiteral("False");
    case TGridKind::Auto:
        return GridCellText(GridKindOfType(v.metaType()), v);
    case TGridKind::Text:
        break;
    }
    return v.toString();
}

namespace {
constexpr int kBlockRows = TListPager::BlockRows;
constexpr int kMaxBlocks = 32;       // about 4,000 rows held
constexpr int kNarrowRows = 20000;   // up to this many: read through the index, sort after
constexpr int kWalkRows = 4096;      // a search's first screen looked for among the first rows in order
constexpr int kFindAhead = 512;      // rows the find looks at before asking SQL
constexpr int kFindTries = 100;      // SQL candidates the display text may turn down

// Binds the values whose names the statement uses (a statement may use only some of them);
// typed texts lose their NUL characters, the same on both engines.
void bindUsed(QSqlQuery &q, const QString &sql, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        int at = 0;
        while ((at = sql.indexOf(it.key(), at)) >= 0) {
            const int next = at + int(it.key().size());
            const QChar c = next < sql.size() ? sql.at(next) : QChar();
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) {
                const QVariant &v = it.value();
                q.bindValue(it.key(), v.typeId() == QMetaType::QString ? QVariant(DbAccess::clean(v.toString())) : v);
                break;
            }
            at = next;
        }
    }
}

bool onlyOf(const QString &text, QLatin1String chars)
{
    for (QChar c : text)
        if (!QString(chars).contains(c))
            return false;
    return true;
}
}

// Runs a read of the list; a server that dropped the connection is reconnected once.
bool TListPager::exec(QSqlQuery &q, const QString &sql, const QVariantMap &extra, const QSqlDatabase *db) const
{
    q.setForwardOnly(true);
    return DbAccess::read(
        db ? *db : m_db, q,
        [&](QSqlQuery &query) {
        query.prepare(sql);
        bindUsed(query, sql, m_query.values);
        bindUsed(query, sql, extra);
        },
        &m_error);
}

QList<TListPager::OrderTerm> TListPager::terms() const
{
    QList<OrderTerm> t = m_order;
    if (m_keyField >= 0) {
        const QString key = m_fieldNames[m_keyField];
        if (t.isEmpty() || t.last().field != key)
            t << OrderTerm{key, !m_order.isEmpty() && m_order.first().desc};
    }
    return t;
}

QString TListPager::orderClause(bool reversed) const
{
    QStringList parts;
    const QList<OrderTerm> t = terms();
    for (int i = 0; i < t.size(); ++i) {
        const bool desc = t[i].desc != reversed;
        // the key is never NULL: said plainly, its own index serves it
        if (m_keyField >= 0 && i == t.size() - 1)
            parts << (desc ? t[i].field + QStringLiteral(" DESC") : t[i].field);
        else
            parts << SqlDialect::orderTerm(m_db, t[i].field, desc);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

bool TListPager::readRows(const QString &sql, const QVariantMap &binds, int limit, QVector<Row> *into, int offset) const
{
    if (limit <= 0)
        return true;
    QSqlQuery q(m_db);
    if (!exec(q,
              sql + QStringLiteral(" LIMIT %1").arg(limit)
                  + (offset > 0 ? QStringLiteral(" OFFSET %1").arg(offset) : QString()),
              binds))
        return false;
    const int n = int(m_fieldNames.size());
    while (q.next()) {
        Row r(n);
        for (int i = 0; i < n; ++i)
            r[i] = q.value(i);
        *into << std::move(r);
    }
    return true;
}

// Seeks from x in the order's index: a row comparison where the order allows one (one
// direction, at most one column beside the key, no NULL at x), else the order's parts.
bool TListPager::readBeside(const Row &x, bool after, bool inclusive, int limit, QVector<Row> *into) const
{
    if (limit <= 0)
        return true;
    const QList<OrderTerm> t = terms();
    if (t.isEmpty() || m_keyField < 0)
        return false;
    bool rowValues = t.size() <= 2 && (t.size() == 1 || t[0].desc == t[1].desc);
    QStringList cols, names;
    QVariantMap binds;
    for (int i = 0; rowValues && i < t.size(); ++i) {
        const QVariant v = x.value(fieldIndex(t[i].field));
        if (v.isNull())
            rowValues = false;
        cols << QStringLiteral("q.") + t[i].field;
        names << QStringLiteral(":qm_s%1").arg(i);
        binds.insert(names.last(), v);
    }
    const QString select = QStringLiteral("SELECT * FROM %1 WHERE ");
    if (!rowValues) {
        binds.clear();
        QStringList parts = orderParts(x, !after, QStringLiteral("qm_b"), &binds);
        if (inclusive) {
            parts << QStringLiteral("q.") + m_fieldNames[m_keyField] + QStringLiteral(" = :qm_bk");
            binds.insert(QStringLiteral(":qm_bk"), x.value(m_keyField));
        }
        if (parts.isEmpty())
            return true;
        const QString cond = QStringLiteral("((") + parts.join(QStringLiteral(") OR (")) + QStringLiteral("))");
        return readRows(withSource(select + cond + orderClause(!after)), binds, limit, into);
    }
    const bool desc = t[0].desc;
    const QString lhs = cols.size() == 1 ? cols[0] : QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString rhs =
        names.size() == 1 ? names[0] : QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    QString op = after != desc ? QStringLiteral(" > ") : QStringLiteral(" < ");
    if (inclusive)
        op.insert(2, QLatin1Char('='));
    const qsizetype had = into->size();
    if (!readRows(withSource(select + lhs + op + rhs + orderClause(!after)), binds, limit, into))
        return false;
    // a row comparison leaves out the rows whose first column is NULL: first when
    // ascending, so before the row; last when descending, so after it
    const int rest = limit - int(into->size() - had);
    if (t.size() == 2 && after == desc && rest > 0)
        return readRows(withSource(select + cols[0] + QStringLiteral(" IS NULL") + orderClause(!after)), {}, rest, into);
    return true;
}

// The block holding a row the list has just found, read by seeking from that row both ways
// instead of counting off the rows before it. False when the rows do not fit (the table
// changed since the count): the block is then read the plain way when it is shown.
bool TListPager::fetchBlockAround(int pos, const Row &x) const
{
    if (m_keyField < 0)
        return false;
    const int first = pos / kBlockRows * kBlockRows;
    const int nAfter = qMin(first + kBlockRows, m_count) - pos, nBefore = pos - first;
    QVector<Row> after, before;
    if (!readBeside(x, true, true, nAfter, &after) || !readBeside(x, false, false, nBefore, &before))
        return false;
    if (after.size() != nAfter || before.size() != nBefore)
        return false;
    Block b;
    b.rows.reserve(kBlockRows);
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        b.rows << std::move(*it);
    for (Row &r : after)
        b.rows << std::move(r);
    storeBlock(first / kBlockRows, std::move(b));
    return true;
}

// The statement over the list's rows, named q: for a few rows, the rows the index finds,
// read once and then sorted (the planner would otherwise walk a sort index looking for
// them); otherwise the plain select, so that a sort index serves the order.
QString TListPager::withSource(const QString &selectFromQ, const QString &narrowTo) const
{
    const QString base = QStringLiteral("SELECT %1 FROM %2").arg(m_query.columns, m_query.from);
    QString rows;   // the list's rows, as a table expression named q
    QString with;
    if (m_narrow) {
        const QString cond = m_query.indexedWhere.isEmpty() ? m_query.where : m_query.indexedWhere;
        with = QStringLiteral("q0 AS MATERIALIZED (%1 WHERE %2)").arg(base, cond);
        rows = QStringLiteral("q0 q");
    } else {
        rows = QLatin1Char('(') + (m_query.where.isEmpty() ? base : base + QStringLiteral(" WHERE ") + m_query.where)
               + QStringLiteral(") q");
    }
    if (!narrowTo.isEmpty()) {
        // those meeting the condition first, then their order: the planner cannot walk an
        // order's index hoping to meet one soon
        with += (with.isEmpty() ? QString() : QStringLiteral(", "))
                + QStringLiteral("q1 AS MATERIALIZED (SELECT * FROM %1 WHERE %2)").arg(rows, narrowTo);
        rows = QStringLiteral("q1 q");
    }
    return (with.isEmpty() ? QString() : QStringLiteral("WITH ") + with + QLatin1Char(' ')) + selectFromQ.arg(rows);
}

namespace {
// SQLite reports expressions and columns of undeclared or unusual types (NUMERIC, BIGINT) as
// text or nothing; its values carry their real storage class, so a column whose first values
// are all numbers is one.
void settleFieldTypes(QVector<QMetaType> &types, const QVector<QVector<QVariant>> &first)
{
    const int n = int(types.size());
    for (int i = 0; i < n; ++i) {
        const int id = types[i].id();
        if (id != QMetaType::QString && id != QMetaType::UnknownType)
            continue;
        int numeric = 0;
        bool anyDouble = false, other = false;
        QMetaType seen;
        for (const QVector<QVariant> &r : first) {
            if (r[i].isNull())
                continue;
            const int vid = r[i].metaType().id();
            if (!seen.isValid())
                seen = r[i].metaType();
            if (vid == QMetaType::LongLong || vid == QMetaType::Int)
                ++numeric;
            else if (vid == QMetaType::Double)
                ++numeric, anyDouble = true;
            else
                other = true;
        }
        if (!other && numeric > 0)
            types[i] = QMetaType(anyDouble ? QMetaType::Double : QMetaType::LongLong);
        else if (id == QMetaType::UnknownType && seen.isValid())
            types[i] = seen;
    }
}
}

bool TListPager::load(const QSqlDatabase &db, const TGridQuery &query, Count when)
{
    m_db = db;
    m_query = query;
    m_when = when;
    m_blocks.clear();
    m_open = false;
    m_narrow = false;
    m_count = 0;
    m_counted = true;
    m_error = DbError();
    m_order.clear();
    for (QString term : query.orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        term = term.simplified();
        const bool desc = term.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
        if (desc || term.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive))
            term.truncate(term.lastIndexOf(QLatin1Char(' ')));
        m_order << OrderTerm{term.toLower(), desc};
    }

    // the fields, from a statement that reads no row
    bool ok;
    {
        QSqlQuery probe(db);
        m_keyField = -1;
        ok = exec(probe, withSource(QStringLiteral("SELECT * FROM %1 LIMIT 0")));
        m_fieldNames.clear();
        m_fieldTypes.clear();
        if (ok) {
            const QSqlRecord rec = probe.record();
            for (int i = 0; i < rec.count(); ++i) {
                m_fieldNames << rec.fieldName(i).toLower();
                m_fieldTypes << rec.field(i).metaType();
            }
            m_keyField = query.key.isEmpty() ? -1 : int(m_fieldNames.indexOf(query.key.toLower()));
        }
    }
    // rows no index narrows, or more of them than the first kWalkRows rows of the order are
    // likely to hold a screen of: the first block as a plain search reads it, in order (a
    // common text fills it at once), and the count after it. A table's order is walked for the
    // first kWalkRows rows only: a text that does not fill the screen there is counted first
    // and read among its own rows, as one the index narrows to a few.
    const bool indexedFew =
        !m_query.indexedWhere.isEmpty() && (m_query.indexedShare < 0 || m_query.indexedShare * kWalkRows < kBlockRows);
    bool later = when == Count::Later && !indexedFew && !m_query.where.isEmpty();
    if (ok && later) {
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        const bool bounded = m_keyField >= 0 && plainName.match(m_query.from).hasMatch();
        // (the walked rows keep the table's name: the list's columns and condition name it)
        const QString sql = bounded ? QStringLiteral("SELECT * FROM (SELECT ") + m_query.columns
                                          + QStringLiteral(" FROM (SELECT * FROM ") + m_query.from + orderClause()
                                          + QStringLiteral(" LIMIT ") + QString::number(kWalkRows)
                                          + QStringLiteral(") ") + m_query.from + QStringLiteral(" WHERE ")
                                          + m_query.where + QStringLiteral(") q") + orderClause()
                                    : withSource(QStringLiteral("SELECT * FROM %1") + orderClause());
        Block b;
        ok = readRows(sql, {}, kBlockRows, &b.rows);
        if (ok && (b.rows.size() == kBlockRows || !bounded)) {
            m_count = int(b.rows.size());
            m_counted = m_count < kBlockRows;   // fewer than a block, every row read: all of them
            storeBlock(0, std::move(b));
        } else {
            later = false;
        }
    }
    if (ok && !later) {
        ok = readCount(&m_count);
        m_narrow = ok && !(m_query.indexedWhere.isEmpty() && m_query.where.isEmpty()) && m_count <= kNarrowRows
                   && fewOfTable(m_count);
        if (ok && m_count > 0)
            ok = fetchBlock(0);
    }
    if (!ok) {
        m_count = 0;
        m_counted = true;
        m_blocks.clear();
        m_fieldNames.clear();
        m_fieldTypes.clear();
        return false;
    }
    settleFieldTypes(m_fieldTypes, m_blocks.value(0).rows);
    m_open = true;
    return true;
}

bool TListPager::reload()
{
    if (m_query.from.isEmpty())
        return false;
    const TGridQuery q = m_query;
    return load(m_db, q, m_when);
}

void TListPager::clear()
{
    m_blocks.clear();
    m_count = 0;
    m_counted = true;
    m_open = false;
}

TListPager::CountStatement TListPager::countStatement() const
{
    CountStatement c;
    if (!m_query.countSql.isEmpty()) {
        c.sql = m_query.countSql;
    } else {
        const QString filter = m_query.indexedWhere.isEmpty() ? m_query.where : m_query.indexedWhere;
        c.sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_query.from)
                + (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter);
    }
    c.values = m_query.values;
    return c;
}

bool TListPager::countOn(const QSqlDatabase &db, const CountStatement &statement, int *rows, DbError *error)
{
    QSqlQuery count(db);
    count.setForwardOnly(true);
    const auto prepare = [&](QSqlQuery &q) {
        q.prepare(statement.sql);
        bindUsed(q, statement.sql, statement.values);
    };
    if (!DbAccess::read(db, count, prepare, error) || !count.next()) {
        if (error && !error->isError())
            *error = DbError(count.lastError());
        return false;
    }
    *rows = count.value(0).toInt();
    return true;
}

bool TListPager::readCount(int *rows) const { return countOn(m_db, countStatement(), rows, &m_error); }

void TListPager::setCounted(int rows)
{
    m_count = rows;
    m_counted = true;
}

void TListPager::sortBy(const QString &field, bool descending)
{
    m_order = {OrderTerm{field.toLower(), descending}};
    m_blocks.clear();
}

void TListPager::setReads(Reads reads)
{
    m_reads = reads;
    m_blocks.clear();
}

// Whether `rows` are few enough among the table's to read them all and sort them, rather
// than walk the order's index testing each row: a walk meets the first block's rows after
// about kBlockRows × table / rows rows, the reading costs about `rows`.
bool TListPager::fewOfTable(int rows) const
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (m_keyField < 0 || !plainName.match(m_query.from).hasMatch())
        return true;
    // the largest key stands for the table's size: one step down an index
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT MAX(%1) FROM %2").arg(m_fieldNames[m_keyField], m_query.from)) || !q.next())
        return true;
    const double table = q.value(0).toDouble();
    return double(rows) * rows <= 4.0 * kBlockRows * table;
}

bool TListPager::fetchBlock(int block) const
{
    const int first = block * kBlockRows;
    const int want = qMin(kBlockRows, m_count - first);
    const int n = int(m_fieldNames.size());
    Block b;
    b.rows.reserve(want);
    const bool ok = m_reads == Reads::ByKey && m_keyField >= 0 ? readBlockByKey(block, want, &b.rows)
                                                               : readBlockByOffset(block, want, &b.rows);
    if (b.rows.size() > want)
        b.rows.resize(want);
    // rows deleted by another desk since the count leave empty rows until the next load
    b.whole = ok && b.rows.size() == want;
    while (b.rows.size() < want)
        b.rows << Row(n);
    storeBlock(block, std::move(b));
    return ok;
}

bool TListPager::readBlockByOffset(int block, int want, QVector<Row> *rows) const
{
    const int first = block * kBlockRows;
    return readRows(withSource(QStringLiteral("SELECT * FROM %1") + orderClause()), {}, want, rows, first);
}

// A block read by key: after the block before it or before the block after it when either
// is held; the first and the last block straight from their end; any other from the row at
// its start, found over the order's columns alone from the nearer end.
bool TListPager::readBlockByKey(int block, int want, QVector<Row> *rows) const
{
    const int first = block * kBlockRows;
    if (const auto prev = m_blocks.constFind(block - 1); prev != m_blocks.constEnd() && prev->whole)
        return readBeside(prev->rows.last(), true, false, want, rows);
    const auto fromEnd = [&](bool ok) {
        std::reverse(rows->begin(), rows->end());
        return ok;
    };
    if (const auto next = m_blocks.constFind(block + 1); next != m_blocks.constEnd() && next->whole)
        return fromEnd(readBeside(next->rows.first(), false, false, want, rows));
    if (first == 0)
        return readRows(withSource(QStringLiteral("SELECT * FROM %1") + orderClause()), {}, want, rows);
    if (first + want >= m_count)
        return fromEnd(readRows(withSource(QStringLiteral("SELECT * FROM %1") + orderClause(true)), {}, want, rows));
    Row at;
    if (!rowAtPosition(first, &at))
        return readBlockByOffset(block, want, rows);
    return readBeside(at, true, true, want, rows);
}

// The order's columns and the key of the row at a position, counted off from the nearer
// end: a statement that reads only what an index of the order holds skips those rows in
// the index instead of sorting them with the rest of every row.
bool TListPager::rowAtPosition(int pos, Row *at) const
{
    const bool reversed = pos >= m_count - pos;
    const int skip = reversed ? m_count - 1 - pos : pos;
    QStringList cols;
    QList<int> fields;
    for (const OrderTerm &t : terms()) {
        const int f = fieldIndex(t.field);
        if (f < 0)
            return false;
        cols << QStringLiteral("q.") + t.field;
        fields << f;
    }
    QSqlQuery q(m_db);
    const QString sql =
        withSource(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), QStringLiteral("%1"))
                   + orderClause(reversed) + QStringLiteral(" LIMIT 1 OFFSET %1").arg(skip));
    if (!exec(q, sql) || !q.next())
        return false;
    *at = Row(m_fieldNames.size());
    for (int i = 0; i < fields.size(); ++i)
        (*at)[fields[i]] = q.value(i);
    return true;
}

void TListPager::storeBlock(int block, Block b) const
{
    m_blocks.remove(block);
    if (m_blocks.size() >= kMaxBlocks) {
        auto oldest = m_blocks.begin();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_blocks.erase(oldest);
    }
    b.used = ++m_clock;
    m_blocks.insert(block, std::move(b));
}

const TListPager::Row *TListPager::rowAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const int block = row / kBlockRows;
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        fetchBlock(block);
        it = m_blocks.find(block);
        if (it == m_blocks.end())
            return nullptr;
    }
    it->used = ++m_clock;
    return &it->rows[row % kBlockRows];
}

// ---- positions, in SQL

// The rows before (or after) a row in the list's order, as conditions that exclude each
// other and each of which an index can serve: NULLs first ascending and last descending, the
// key breaking ties.
QStringList TListPager::orderParts(const Row &row, bool before, const QString &param, QVariantMap *binds) const
{
    QStringList parts;
    QString equal;
    const QList<OrderTerm> t = terms();
    for (int i = 0; i < t.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(param).arg(i);
        const QVariant v = row.value(fieldIndex(t[i].field));
        const QString col = QStringLiteral("q.") + t[i].field;
        QStringList here;
        if (before != t[i].desc) {   // the rows whose value sorts lower
            if (!v.isNull())
                here << col + QStringLiteral(" IS NULL") << col + QStringLiteral(" < ") + name;
        } else {
            here << (v.isNull() ? col + QStringLiteral(" IS NOT NULL") : col + QStringLiteral(" > ") + name);
        }
        for (const QString &h : std::as_const(here))
            parts << (equal.isEmpty() ? h : equal + QStringLiteral(" AND ") + h);
        const QString eq = v.isNull() ? col + QStringLiteral(" IS NULL") : col + QStringLiteral(" = ") + name;
        equal = equal.isEmpty() ? eq : equal + QStringLiteral(" AND ") + eq;
        if (!v.isNull())
            binds->insert(name, v);
    }
    return parts;
}

// How many rows come before a row, as a sum of counts; "%1" is the list's rows, as
// withSource() gives them.
QString TListPager::rowsBeforeSql(const Row &row, QVariantMap *binds) const
{
    QStringList counts;
    for (const QString &p : orderParts(row, true, QStringLiteral("qm_x"), binds))
        counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE ") + p + QLatin1Char(')');
    return counts.isEmpty() ? QStringLiteral("SELECT 0") : QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + "));
}

QString TListPager::rowsAfterCondition(const Row &row, QVariantMap *binds) const
{
    const QStringList parts = orderParts(row, false, QStringLiteral("qm_a"), binds);
    return parts.isEmpty() ? QStringLiteral("1 = 0")
                           : QStringLiteral("((") + parts.join(QStringLiteral(") OR (")) + QStringLiteral("))");
}

int TListPager::positionOf(const Row &row) const
{
    QVariantMap binds;
    const QString sql = withSource(rowsBeforeSql(row, &binds));
    QSqlQuery q(m_db);
    if (!exec(q, sql, binds) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The first row in the list's order (after `after` when given) meeting the condition;
// -1 when none, else its row with the values in *found. `few`: the condition holds for few
// rows, which are read first.
int TListPager::firstRowWhere(const QString &condition, const QVariantMap &binds, const Row *after, Row *found, bool few) const
{
    QVariantMap all = binds;
    QString cond = few ? QString() : condition;
    if (after)
        cond = (cond.isEmpty() ? QString() : QLatin1Char('(') + cond + QStringLiteral(") AND "))
               + rowsAfterCondition(*after, &all);
    QSqlQuery q(m_db);
    const QString sql =
        withSource(QStringLiteral("SELECT * FROM %1") + (cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond)
                       + orderClause() + QStringLiteral(" LIMIT 1"),
                   few ? condition : QString());
    if (!exec(q, sql, all) || !q.next())
        return -1;
    Row r(m_fieldNames.size());
    for (int i = 0; i < r.size(); ++i)
        r[i] = q.value(i);
    q.finish();
    const int pos = positionOf(r);
    // the list is about to show this row
    if (pos >= 0 && !m_blocks.contains(pos / kBlockRows))
        fetchBlockAround(pos, r);
    if (found)
        *found = std::move(r);
    return pos;
}

int TListPager::linearFind(int count, int from, const std::function<bool(int)> &match)
{
    for (int i = 1; i <= count; ++i) {
        const int r = (from + i) % count;
        if (match(r))
            return r;
    }
    return -1;
}

int TListPager::rowOfKey(const QVariant &key) const
{
    if (!m_open || m_count == 0 || key.isNull())
        return -1;
    if (m_keyField < 0)
        return -1;
    return firstRowWhere(QStringLiteral("q.") + m_fieldNames[m_keyField] + QStringLiteral(" = :qm_key"),
                         {{QStringLiteral(":qm_key"), key}}, nullptr, nullptr);
}

int TListPager::locateRow(const QString &field, const QVariant &value, bool caseInsensitive, bool partial) const
{
    const int f = fieldIndex(field);
    if (!m_open || m_count == 0 || f < 0 || m_keyField < 0)
        return -1;
    const bool pg = SqlDialect::isPostgres(m_db);
    const QString col = QStringLiteral("q.") + m_fieldNames[f];
    QVariantMap binds;
    QString cond;
    if (!partial && !caseInsensitive) {
        cond = col + QStringLiteral(" = :qm_l");
        binds.insert(QStringLiteral(":qm_l"), value);
    } else if (!caseInsensitive) {
        const QString text = value.toString();
        cond = QStringLiteral("substr(CAST(%1 AS TEXT), 1, :qm_n) = :qm_l").arg(col);
        binds.insert(QStringLiteral(":qm_n"), int(text.toUcs4().size()));
        binds.insert(QStringLiteral(":qm_l"), text);
    } else {
        QString p = value.toString();
        p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        cond = pg ? QStringLiteral("CAST(%1 AS TEXT) ILIKE :qm_l").arg(col)
                  : QStringLiteral("%1 LIKE :qm_l ESCAPE '\\'").arg(col);
        binds.insert(QStringLiteral(":qm_l"), partial ? p + QLatin1Char('%') : p);
    }
    return firstRowWhere(cond, binds, nullptr, nullptr);
}

// What SQL can test of "a cell shows the text": text columns through their text index or
// LIKE, numbers and dates by their text when the text could be part of one. Rows it finds
// are checked against what the grid shows.
QString TListPager::findCondition(const QString &text, const QList<FindColumn> &columns, QVariantMap *binds) const
{
    QStringList texts, indexed, others;
    const TTextIndex *ix = m_query.textTable.isEmpty() ? nullptr : TextIndex::of(m_query.textTable);
    const bool useIndex = ix && m_keyField >= 0 && m_fieldNames[m_keyField] == ix->key && TextIndex::usable(m_db, *ix);
    for (const FindColumn &c : columns) {
        const int f = fieldIndex(c.field);
        if (f < 0)
            continue;
        const QString field = m_fieldNames[f];
        switch (c.kind) {
        case TGridKind::Text:
            (useIndex && ix->columns.contains(field, Qt::CaseInsensitive) ? indexed : texts) << field;
            break;
        case TGridKind::Integer:
        case TGridKind::Number:
            if (onlyOf(text, QLatin1String("0123456789.-")))
                others << QStringLiteral("CAST(%1 AS TEXT)").arg(field);
            break;
        case TGridKind::Date:
        case TGridKind::DateTime:
            if (onlyOf(text, QLatin1String("0123456789-: ")))
                others << QStringLiteral("CAST(%1 AS TEXT)").arg(field);
            break;
        default:
            break;
        }
    }
    QStringList parts;
    const auto add = [&](const TTextCondition &t, bool preferIndex) {
        parts << (preferIndex && !t.indexedWhere.isEmpty() ? t.indexedWhere : t.where);
        binds->insert(t.values);
    };
    if (!indexed.isEmpty())
        add(TextSearch::contains(m_db, m_query.textTable, indexed, text, TextSearch::Wildcards::Literal,
                                 QStringLiteral("q."), QStringLiteral("qm_fi")),
            true);
    if (!texts.isEmpty())
        add(TextSearch::contains(m_db, QString(), texts, text, TextSearch::Wildcards::Literal, QStringLiteral("q."),
                                 QStringLiteral("qm_ft")),
            false);
    if (!others.isEmpty())
        add(TextSearch::contains(m_db, QString(), others, text, TextSearch::Wildcards::Literal, QStringLiteral("q."),
                                 QStringLiteral("qm_fo")),
            false);
    return parts.isEmpty() ? QString() : QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

int TListPager::findRow(const QString &text, const QList<FindColumn> &columns, int from,
                        const std::function<bool(int)> &shows) const
{
    if (!m_open || m_count == 0 || text.isEmpty())
        return -1;
    from = qBound(-1, from, m_count - 1);
    if (m_keyField < 0)
        return linearFind(m_count, from < 0 ? m_count - 1 : from, shows);
    // the rows just after the current one, as shown: a text found often is found here
    const int ahead = qMin(from + kFindAhead, m_count - 1);
    for (int r = from + 1; r <= ahead; ++r)
        if (shows(r))
            return r;
    QVariantMap binds;
    const QString cond = findCondition(text, columns, &binds);
    if (cond.isEmpty())
        return -1;
    // then SQL, after the rows looked at, and again from the top
    const auto search = [&](const Row *after, int limit) {
        Row last;
        bool have = after != nullptr;
        if (have)
            last = *after;
        for (int i = 0; i < kFindTries; ++i) {
            Row found;
            const int pos = firstRowWhere(cond, binds, have ? &last : nullptr, &found, true);
            if (pos < 0 || pos > limit)
                return -1;
            if (shows(pos))
                return pos;
            last = std::move(found);
            have = true;
        }
        return -1;
    };
    if (ahead < m_count - 1) {
        const Row *r = rowAt(ahead);
        if (r) {
            const Row after = *r;
            const int pos = search(&after, m_count - 1);
            if (pos >= 0)
                return pos;
        }
    }
    return search(nullptr, qMax(from, 0));
}

bool TListPager::streamRows(const std::function<bool(int, Row &)> &row, DbError *error) const
{
    if (!m_open)
        return true;
    const QString sql = withSource(QStringLiteral("SELECT * FROM %1") + orderClause());
    // PostgreSQL streams a forward-only result over its connection and ends it when another
    // statement runs there (the grid repainting during the export): a connection of its own
    static int serial = 0;
    const bool own = SqlDialect::isPostgres(m_db);
    const QString name = QStringLiteral("qm_listgrid_stream_%1").arg(++serial);
    bool ok = true;
    {
        QSqlDatabase db = m_db;
        if (own) {
            db = QSqlDatabase::cloneDatabase(m_db, name);
            if (!db.open()) {
                if (error)
                    *error = DbError(db.lastError());
                ok = false;
            }
        }
        if (ok) {
            QSqlQuery q(db);
            if (!exec(q, sql, {}, &db)) {
                if (error)
                    *error = m_error;
                ok = false;
            }
            const int n = int(m_fieldNames.size());
            Row r(n);
            for (int i = 0; ok && (i < m_count || !m_counted) && q.next(); ++i) {
                for (int f = 0; f < n; ++f)
                    r[f] = q.value(f);
                if (!row(i, r))
                    break;
            }
            if (ok && q.lastError().isValid()) {
                if (error)
                    *error = DbError(q.lastError());
                ok = false;
            }
        }
        if (own)
            db.close();
    }
    if (own)
        QSqlDatabase::removeDatabase(name);
    return ok;
}
