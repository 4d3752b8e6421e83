#include "app/helpers/tlistgrid.h"
#include "core/numbertext.h"
#include "core/appconst.h"
#include "core/dbaccess.h"
#include "core/sqldialect.h"
#include "core/textsearch.h"
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWheelEvent>
#include <algorithm>

namespace {
TGridKind kindOfType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return TGridKind::Integer;
    case QMetaType::Double: case QMetaType::Float:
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

bool isNumber(TGridKind k) { return k == TGridKind::Integer || k == TGridKind::Number; }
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
        return GridCellText(kindOfType(v.metaType()), v);
    case TGridKind::Text:
        break;
    }
    return v.toString();
}

// ---- model

namespace {
constexpr int kBlockRows = 128;
constexpr int kMaxBlocks = 32;          // about 4,000 rows held
constexpr int kNarrowRows = 20000;      // up to this many: read through the index, sort after
constexpr int kFindAhead = 512;         // rows the find looks at before asking SQL
constexpr int kFindTries = 100;         // SQL candidates the display text may turn down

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

TListGridModel::~TListGridModel() = default;

void TListGridModel::setColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_colField.clear();
    for (const TGridColumn &c : m_columns)
        m_colField << m_fieldNames.indexOf(c.field.toLower());
    endResetModel();
}

// Runs a read of the list; a server that dropped the connection is reconnected once.
bool TListGridModel::exec(QSqlQuery &q, const QString &sql, const QVariantMap &extra, const QSqlDatabase *db) const
{
    q.setForwardOnly(true);
    return DbAccess::read(db ? *db : m_db, q, [&](QSqlQuery &query) {
        query.prepare(sql);
        bindUsed(query, sql, m_query.values);
        bindUsed(query, sql, extra);
    }, &m_error);
}

QList<TListGridModel::OrderTerm> TListGridModel::terms() const
{
    QList<OrderTerm> t = m_order;
    if (m_keyField >= 0) {
        const QString key = m_fieldNames[m_keyField];
        if (t.isEmpty() || t.last().field != key)
            t << OrderTerm{key, !m_order.isEmpty() && m_order.first().desc};
    }
    return t;
}

QString TListGridModel::orderClause(bool reversed) const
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

// The block holding a row the list has just found, read by seeking from that row in the
// order's index both ways instead of counting off the rows before it. False when the order
// does not allow it (mixed directions, more than one column, a NULL at the row): the block
// is then read the plain way when it is shown.
bool TListGridModel::fetchBlockAround(int pos, const Row &x) const
{
    const QList<OrderTerm> t = terms();
    if (m_keyField < 0 || t.size() > 2 || (t.size() == 2 && t[0].desc != t[1].desc))
        return false;
    QStringList cols, names;
    QVariantMap binds;
    for (int i = 0; i < t.size(); ++i) {
        const QVariant v = x.value(fieldIndex(t[i].field));
        if (v.isNull())
            return false;
        cols << QStringLiteral("q.") + t[i].field;
        names << QStringLiteral(":qm_s%1").arg(i);
        binds.insert(names.last(), v);
    }
    const bool desc = t[0].desc;
    const QString lhs = cols.size() == 1 ? cols[0] : QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString rhs = names.size() == 1 ? names[0] : QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    const bool nullable = t.size() == 2;   // the key never is
    const int first = pos / kBlockRows * kBlockRows;
    const int nAfter = qMin(first + kBlockRows, m_count) - pos, nBefore = pos - first;
    const int n = int(m_fieldNames.size());
    const auto read = [&](const QString &cond, bool reversed, int limit, QVector<Row> *into) {
        if (limit <= 0)
            return true;
        QSqlQuery q(m_db);
        if (!exec(q, withSource(QStringLiteral("SELECT * FROM %1 WHERE ") + cond + orderClause(reversed)
                                + QStringLiteral(" LIMIT %1").arg(limit)),
                  binds))
            return false;
        while (q.next()) {
            Row r(n);
            for (int i = 0; i < n; ++i)
                r[i] = q.value(i);
            *into << std::move(r);
        }
        return true;
    };
    // a row comparison leaves out the rows whose first column is NULL: first when
    // ascending, so before the row; last when descending, so after it
    QVector<Row> after, before;
    if (!read(lhs + (desc ? QStringLiteral(" <= ") : QStringLiteral(" >= ")) + rhs, false, nAfter, &after))
        return false;
    if (nullable && desc && after.size() < nAfter
        && !read(cols[0] + QStringLiteral(" IS NULL"), false, nAfter - int(after.size()), &after))
        return false;
    if (!read(lhs + (desc ? QStringLiteral(" > ") : QStringLiteral(" < ")) + rhs, true, nBefore, &before))
        return false;
    if (nullable && !desc && before.size() < nBefore
        && !read(cols[0] + QStringLiteral(" IS NULL"), true, nBefore - int(before.size()), &before))
        return false;
    if (after.size() != nAfter || before.size() != nBefore)
        return false;   // the table changed since the count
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
QString TListGridModel::withSource(const QString &selectFromQ, const QString &narrowTo) const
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

bool TListGridModel::load(const QSqlDatabase &db, const TGridQuery &query)
{
    beginResetModel();
    m_db = db;
    m_query = query;
    m_blocks.clear();
    m_overlay.clear();
    m_open = false;
    m_narrow = false;
    m_count = 0;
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
    if (ok) {
        QSqlQuery count(db);
        const QString filter = m_query.indexedWhere.isEmpty() ? m_query.where : m_query.indexedWhere;
        QString sql = m_query.countSql;
        if (sql.isEmpty())
            sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_query.from)
                  + (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter);
        ok = exec(count, sql) && count.next();
        if (ok)
            m_count = count.value(0).toInt();
    }
    m_narrow = ok && !(m_query.indexedWhere.isEmpty() && m_query.where.isEmpty()) && m_count <= kNarrowRows
               && fewOfTable(m_count);
    if (ok && m_count > 0)
        ok = fetchBlock(0);
    if (!ok) {
        m_count = 0;
        m_blocks.clear();
        m_fieldNames.clear();
        m_fieldTypes.clear();
        m_fieldKinds.clear();
        m_colField.fill(-1);
        endResetModel();
        return false;
    }
    const int n = int(m_fieldNames.size());
    // SQLite reports expressions and columns of undeclared or unusual types (NUMERIC,
    // BIGINT) as text or nothing; its values carry their real storage class, so a column
    // whose first values are all numbers is one
    const QVector<Row> &first = m_blocks.value(0).rows;
    for (int i = 0; i < n; ++i) {
        const int id = m_fieldTypes[i].id();
        if (id != QMetaType::QString && id != QMetaType::UnknownType)
            continue;
        int numeric = 0;
        bool anyDouble = false, other = false;
        QMetaType seen;
        for (const Row &r : first) {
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
            m_fieldTypes[i] = QMetaType(anyDouble ? QMetaType::Double : QMetaType::LongLong);
        else if (id == QMetaType::UnknownType && seen.isValid())
            m_fieldTypes[i] = seen;
    }
    m_fieldKinds.clear();
    for (const QMetaType &t : std::as_const(m_fieldTypes))
        m_fieldKinds << kindOfType(t);
    if (m_columns.isEmpty())
        for (int i = 0; i < n; ++i)
            m_columns << TGridColumn{m_fieldNames[i], m_fieldNames[i]};
    m_colField.clear();
    for (const TGridColumn &c : std::as_const(m_columns))
        m_colField << m_fieldNames.indexOf(c.field.toLower());
    m_open = true;
    endResetModel();
    return true;
}

bool TListGridModel::reload()
{
    if (m_query.from.isEmpty())
        return false;
    const TGridQuery q = m_query;
    return load(m_db, q);
}

// Whether `rows` are few enough among the table's to read them all and sort them, rather
// than walk the order's index testing each row: a walk meets the first block's rows after
// about kBlockRows × table / rows rows, the reading costs about `rows`.
bool TListGridModel::fewOfTable(int rows) const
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

void TListGridModel::clearRows()
{
    beginResetModel();
    m_blocks.clear();
    m_overlay.clear();
    m_count = 0;
    m_open = false;
    endResetModel();
}

bool TListGridModel::fetchBlock(int block) const
{
    QSqlQuery q(m_db);
    const int first = block * kBlockRows;
    const QString sql = withSource(QStringLiteral("SELECT * FROM %1") + orderClause()
                                   + QStringLiteral(" LIMIT %1 OFFSET %2").arg(kBlockRows).arg(first));
    Block b;
    const int want = qMin(kBlockRows, m_count - first);
    const int n = int(m_fieldNames.size());
    const bool ok = exec(q, sql);
    while (ok && b.rows.size() < want && q.next()) {
        Row r(n);
        for (int i = 0; i < n; ++i)
            r[i] = q.value(i);
        b.rows << std::move(r);
    }
    // rows deleted by another desk since the count leave empty rows until the next load
    while (b.rows.size() < want)
        b.rows << Row(n);
    storeBlock(block, std::move(b));
    return ok;
}

void TListGridModel::storeBlock(int block, Block b) const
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

const TListGridModel::Row *TListGridModel::rowAt(int row) const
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

QString TListGridModel::overlayKey(int row, const Row &r) const
{
    return m_keyField >= 0 ? r[m_keyField].toString() : QString::number(row);
}

int TListGridModel::fieldIndex(const QString &field) const { return m_fieldNames.indexOf(field.toLower()); }

QMetaType TListGridModel::fieldType(int fieldIdx) const
{
    return fieldIdx >= 0 && fieldIdx < m_fieldTypes.size() ? m_fieldTypes[fieldIdx] : QMetaType();
}

QVariant TListGridModel::fieldValue(int row, int fieldIdx) const
{
    if (fieldIdx < 0 || fieldIdx >= m_fieldNames.size())
        return QVariant();
    const Row *r = rowAt(row);
    if (!r)
        return QVariant();
    if (!m_overlay.isEmpty()) {
        const auto it = m_overlay.constFind(overlayKey(row, *r));
        if (it != m_overlay.constEnd() && it->contains(fieldIdx))
            return it->value(fieldIdx);
    }
    return (*r)[fieldIdx];
}

void TListGridModel::setFieldValue(int row, int fieldIdx, const QVariant &value)
{
    if (fieldIdx < 0 || fieldIdx >= m_fieldNames.size())
        return;
    const Row *r = rowAt(row);
    if (!r)
        return;
    m_overlay[overlayKey(row, *r)].insert(fieldIdx, value);
    for (int c = 0; c < m_colField.size(); ++c)
        if (m_colField[c] == fieldIdx)
            emit dataChanged(index(row, c), index(row, c));
}

TGridKind TListGridModel::columnKind(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return TGridKind::Text;
    if (m_columns[column].kind != TGridKind::Auto)
        return m_columns[column].kind;
    const int f = fieldOfColumn(column);
    return f >= 0 && f < m_fieldKinds.size() ? m_fieldKinds[f] : TGridKind::Text;
}

bool TListGridModel::rowShows(int row, const QList<int> &columns, const QString &text, int *column) const
{
    for (int c : columns) {
        const TGridKind kind = columnKind(c);
        if (kind == TGridKind::Bool || m_columns.value(c).check)
            continue;   // a check box shows no text
        if (GridCellText(kind, fieldValue(row, fieldOfColumn(c))).contains(text, Qt::CaseInsensitive)) {
            if (column)
                *column = c;
            return true;
        }
    }
    return false;
}

// ---- positions, in SQL

// The rows before (or after) a row in the list's order, as conditions that exclude each
// other and each of which an index can serve: NULLs first ascending and last descending, the
// key breaking ties.
QStringList TListGridModel::orderParts(const Row &row, bool before, const QString &param, QVariantMap *binds) const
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
QString TListGridModel::rowsBeforeSql(const Row &row, QVariantMap *binds) const
{
    QStringList counts;
    for (const QString &p : orderParts(row, true, QStringLiteral("qm_x"), binds))
        counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE ") + p + QLatin1Char(')');
    return counts.isEmpty() ? QStringLiteral("SELECT 0") : QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + "));
}

QString TListGridModel::rowsAfterCondition(const Row &row, QVariantMap *binds) const
{
    const QStringList parts = orderParts(row, false, QStringLiteral("qm_a"), binds);
    return parts.isEmpty() ? QStringLiteral("1 = 0")
                           : QStringLiteral("((") + parts.join(QStringLiteral(") OR (")) + QStringLiteral("))");
}

int TListGridModel::positionOf(const Row &row) const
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
int TListGridModel::firstRowWhere(const QString &condition, const QVariantMap &binds, const Row *after, Row *found,
                                  bool few) const
{
    QVariantMap all = binds;
    QString cond = few ? QString() : condition;
    if (after)
        cond = (cond.isEmpty() ? QString() : QLatin1Char('(') + cond + QStringLiteral(") AND ")) + rowsAfterCondition(*after, &all);
    QSqlQuery q(m_db);
    const QString sql = withSource(QStringLiteral("SELECT * FROM %1") + (cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond)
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

int TListGridModel::linearFind(int from, const std::function<bool(int)> &match) const
{
    for (int i = 1; i <= m_count; ++i) {
        const int r = (from + i) % m_count;
        if (match(r))
            return r;
    }
    return -1;
}

int TListGridModel::rowOfKey(const QVariant &key) const
{
    if (!m_open || m_count == 0 || key.isNull())
        return -1;
    if (m_keyField < 0)
        return -1;
    return firstRowWhere(QStringLiteral("q.") + m_fieldNames[m_keyField] + QStringLiteral(" = :qm_key"),
                         {{QStringLiteral(":qm_key"), key}}, nullptr, nullptr);
}

int TListGridModel::locateRow(const QString &field, const QVariant &value, bool caseInsensitive, bool partial) const
{
    const int f = fieldIndex(field);
    if (!m_open || m_count == 0 || f < 0)
        return -1;
    if (m_keyField < 0) {
        // a list without a key is a short one: look at its rows
        const QString wanted = value.toString();
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return linearFind(m_count - 1, [&](int r) {
            const QString have = fieldValue(r, f).toString();
            return partial ? have.startsWith(wanted, cs) : have.compare(wanted, cs) == 0;
        });
    }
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
        p.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
        cond = pg ? QStringLiteral("CAST(%1 AS TEXT) ILIKE :qm_l").arg(col) : QStringLiteral("%1 LIKE :qm_l ESCAPE '\\'").arg(col);
        binds.insert(QStringLiteral(":qm_l"), partial ? p + QLatin1Char('%') : p);
    }
    return firstRowWhere(cond, binds, nullptr, nullptr);
}

// What SQL can test of "a cell shows the text": text columns through their text index or
// LIKE, numbers and dates by their text when the text could be part of one. Rows it finds
// are checked against what the grid shows.
QString TListGridModel::findCondition(const QString &text, const QList<int> &columns, QVariantMap *binds) const
{
    QStringList texts, indexed, others;
    const TTextIndex *ix = m_query.textTable.isEmpty() ? nullptr : TextIndex::of(m_query.textTable);
    const bool useIndex = ix && m_keyField >= 0 && m_fieldNames[m_keyField] == ix->key && TextIndex::usable(m_db, *ix);
    for (int c : columns) {
        const int f = fieldOfColumn(c);
        if (f < 0 || m_columns.value(c).check)
            continue;
        const QString field = m_fieldNames[f];
        switch (columnKind(c)) {
        case TGridKind::Text:
            (useIndex && ix->columns.contains(field, Qt::CaseInsensitive) ? indexed : texts) << field;
            break;
        case TGridKind::Integer: case TGridKind::Number:
            if (onlyOf(text, QLatin1String("0123456789.-")))
                others << QStringLiteral("CAST(%1 AS TEXT)").arg(field);
            break;
        case TGridKind::Date: case TGridKind::DateTime:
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
                                 QStringLiteral("q."), QStringLiteral("qm_fi")), true);
    if (!texts.isEmpty())
        add(TextSearch::contains(m_db, QString(), texts, text, TextSearch::Wildcards::Literal, QStringLiteral("q."),
                                 QStringLiteral("qm_ft")), false);
    if (!others.isEmpty())
        add(TextSearch::contains(m_db, QString(), others, text, TextSearch::Wildcards::Literal, QStringLiteral("q."),
                                 QStringLiteral("qm_fo")), false);
    return parts.isEmpty() ? QString() : QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

int TListGridModel::findRow(const QString &text, const QList<int> &columns, int from) const
{
    if (!m_open || m_count == 0 || text.isEmpty())
        return -1;
    from = qBound(-1, from, m_count - 1);
    const auto shows = [&](int r) { return rowShows(r, columns, text); };
    if (m_keyField < 0)
        return linearFind(from < 0 ? m_count - 1 : from, shows);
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

bool TListGridModel::streamRows(const std::function<bool(const QVector<QVariant> &)> &row, QString *error) const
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
                    *error = DbError(db.lastError()).message();
                ok = false;
            }
        }
        if (ok) {
            QSqlQuery q(db);
            if (!exec(q, sql, {}, &db)) {
                if (error)
                    *error = m_error.message();
                ok = false;
            }
            const int n = int(m_fieldNames.size());
            Row r(n);
            for (int i = 0; ok && i < m_count && q.next(); ++i) {
                for (int f = 0; f < n; ++f)
                    r[f] = q.value(f);
                if (!m_overlay.isEmpty()) {
                    const auto it = m_overlay.constFind(overlayKey(i, r));
                    if (it != m_overlay.constEnd())
                        for (auto v = it->begin(); v != it->end(); ++v)
                            r[v.key()] = v.value();
                }
                if (!row(r))
                    break;
            }
            if (ok && q.lastError().isValid()) {
                if (error)
                    *error = DbError(q.lastError()).message();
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

int TListGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

int TListGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

int TListGridModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_colField.size() ? m_colField[column] : -1;
}

QVariant TListGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TGridKind kind = columnKind(index.column());
    const bool box = m_columns[index.column()].check || kind == TGridKind::Bool;
    switch (role) {
    case Qt::DisplayRole:
        return box ? QVariant() : QVariant(GridCellText(kind, fieldValue(index.row(), fieldOfColumn(index.column()))));
    case Qt::EditRole:
        return fieldValue(index.row(), fieldOfColumn(index.column()));
    case Qt::CheckStateRole:
        if (box)
            return GridCellBool(fieldValue(index.row(), fieldOfColumn(index.column()))) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (isNumber(kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

bool TListGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_columns[index.column()].check)
        return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    setFieldValue(index.row(), f, on);
    emit checkToggled(index.row(), m_columns[index.column()].field, on);
    return true;
}

Qt::ItemFlags TListGridModel::flags(const QModelIndex &index) const
{
    // check boxes are turned over by the grid's click handler, not the delegate, so that a
    // click anywhere in the cell does it
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_columns.size() ? m_columns[section].caption : QVariant();
}

void TListGridModel::sort(int column, Qt::SortOrder order)
{
    const int f = fieldOfColumn(column);
    if (f < 0 || !m_open)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_order = {OrderTerm{m_fieldNames[f], order == Qt::DescendingOrder}};
    m_blocks.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- view

TListGrid::TListGrid(QWidget *parent) : QTableView(parent), m_model(new TListGridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &TListGridModel::checkToggled, this, &TListGrid::checkToggled);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TListGrid::applyColumns);
    // a sort keeps the current record current
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        const QString key = m_model->keyName();
        m_keptKey = key.isEmpty() ? QVariant() : currentValue(key);
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        const int row = m_keptKey.isValid() ? m_model->rowOfKey(m_keptKey) : -1;
        m_keptKey.clear();
        setCurrentRowIndex(row >= 0 ? row : 0);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &idx) {
        // a click on another row was chosen when the press moved there
        if (idx.isValid() && idx.row() == m_pressRow)
            emit rowChosen(idx.row());
        if (idx.isValid() && m_model->columns().value(idx.column()).check) {
            const bool on = m_model->data(idx, Qt::CheckStateRole).toInt() == Qt::Checked;
            m_model->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    });
}

void TListGrid::setColumns(const QList<TGridColumn> &columns) { m_model->setColumns(columns); }

void TListGrid::applyColumns()
{
    const auto &cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, !cols[c].visible);
        if (cols[c].width > 0)
            setColumnWidth(c, cols[c].width);
    }
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (m_model->rowCount() > 0)
        setCurrentRowIndex(0);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return m_model->load(db, sql, values);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    return m_model->loadNamed(db, sql, values);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const TGridQuery &query) { return m_model->load(db, query); }

bool TListGrid::refresh()
{
    const QString key = m_model->keyName();
    const QVariant current = key.isEmpty() ? QVariant() : currentValue(key);
    const bool ok = m_model->reload();
    if (ok && current.isValid())
        locate(key, current);
    return ok;
}

void TListGrid::clear() { m_model->clearRows(); }

QVariant TListGrid::value(int row, const QString &field) const
{
    return m_model->fieldValue(row, m_model->fieldIndex(field));
}

int TListGrid::currentRowIndex() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

QVariant TListGrid::currentValue(const QString &field) const
{
    const int r = currentRowIndex();
    return r < 0 ? QVariant() : value(r, field);
}

void TListGrid::setCurrentRowIndex(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = 0;
    while (col < m_model->columnCount() - 1 && isColumnHidden(col))
        ++col;
    const QModelIndex idx = m_model->index(row, col);
    setCurrentIndex(idx);
    scrollTo(idx);
}

bool TListGrid::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    const bool byKey = field.compare(m_model->keyName(), Qt::CaseInsensitive) == 0 && !(options & PartialKey);
    if (byKey && currentRowIndex() >= 0 && currentValue(field) == value)
        return true;   // there already
    const int row = byKey ? m_model->rowOfKey(value)
                          : m_model->locateRow(field, value, options & CaseInsensitive, options & PartialKey);
    if (row < 0)
        return false;
    setCurrentRowIndex(row);
    return true;
}

QList<int> TListGrid::visibleColumns() const
{
    QList<int> cols;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c))
            cols << c;
    return cols;
}

QString TListGrid::columnCaption(int column) const { return m_model->columns().value(column).caption; }

QString TListGrid::columnField(int column) const { return m_model->columns().value(column).field; }

bool TListGrid::findNext(const QString &text, int column)
{
    const QList<int> cols = column >= 0 ? QList<int>{column} : visibleColumns();
    const int r = m_model->findRow(text, cols, currentRowIndex());
    if (r < 0)
        return false;
    int c = cols.value(0);
    m_model->rowShows(r, cols, text, &c);
    const int before = currentRowIndex();
    setCurrentRowIndex(r);
    setCurrentIndex(m_model->index(r, c));
    chosenIfMoved(before);
    return true;
}

void TListGrid::chosenIfMoved(int before)
{
    const int row = currentRowIndex();
    if (row >= 0 && row != before)
        emit rowChosen(row);
}

void TListGrid::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || !m_model->isOpen())
        return;
    // keys typed in quick succession make one text, as Qt's own search does
    if (!m_typedAt.isValid() || m_typedAt.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typed += search;
    m_typedAt.start();
    const int column = currentIndex().isValid() ? currentIndex().column() : visibleColumns().value(0, 0);
    const QString field = columnField(column);
    if (field.isEmpty())
        return;
    const int keep = column;
    if (locate(field, m_typed, CaseInsensitive | PartialKey))
        setCurrentIndex(m_model->index(currentRowIndex(), keep));
}

void TListGrid::showFindDialog()
{
    if (!m_find)
        m_find = new TListGridFind(this);
    else
        m_find->reloadColumns();
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void TListGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        showFindDialog();
        return;
    }
    const int before = currentRowIndex();
    QTableView::keyPressEvent(event);
    chosenIfMoved(before);
}

void TListGrid::mousePressEvent(QMouseEvent *event)
{
    m_pressRow = currentRowIndex();
    QTableView::mousePressEvent(event);
    chosenIfMoved(m_pressRow);
}

void TListGrid::wheelEvent(QWheelEvent *event)
{
    if (!m_wheelMovesRow) {
        QTableView::wheelEvent(event);
        return;
    }
    event->accept();
    // a notch is 120 eighths of a degree; touch pads send less, so keep the rest
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps == 0 || m_model->rowCount() == 0)
        return;
    const int before = currentRowIndex();
    const int row = std::clamp(before - steps, 0, m_model->rowCount() - 1);
    setCurrentRowIndex(row);
    chosenIfMoved(before);
}

// ---- find dialog

void TListGridFind::reloadColumns()
{
    m_column->clear();
    m_column->addItem(QStringLiteral("所有列"), -1);
    for (int c : m_grid->visibleColumns())
        m_column->addItem(m_grid->columnCaption(c), c);
}

TListGridFind::TListGridFind(TListGrid *grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("TListGridFind"));
    setWindowTitle(QStringLiteral("查找"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("findColumn"));
    reloadColumns();
    auto *form = new QFormLayout;
    auto *l1 = new QLabel(QStringLiteral("查找内容(&N):"), this);
    l1->setBuddy(m_text);
    auto *l2 = new QLabel(QStringLiteral("查找列(&C):"), this);
    l2->setBuddy(m_column);
    form->addRow(l1, m_text);
    form->addRow(l2, m_column);
    auto *next = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    next->setObjectName(QStringLiteral("findNext"));
    next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("findClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, [this] {
        if (!m_grid->findNext(m_text->text(), m_column->currentData().toInt()))
            QApplication::beep();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}
