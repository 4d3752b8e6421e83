#include "core/reference/referenceimport.h"
#include "core/data/dbaccess.h"
#include "core/data/dberror.h"
#include "core/data/dbstore.h"
#include "core/files/importlayout.h"
#include "core/data/pinyin.h"
#include "core/data/rowbatch.h"
#include "core/data/sqldialect.h"
#include "core/data/textsearch.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <memory>

namespace {

enum class Cell { Text, Number, Flag };

struct Column {
    QString name;
    Cell kind;
    int at;   // the sheet column it is read from
};

// The columns the import reads, in the order of the sheet layout; the first `keys` of them
// identify the row.
struct Layout {
    const char *table;
    QList<Column> columns;
    int keys;
    int mnemonicOf;   // the column whose mnemonic goes into pyzjh; -1: pyzjh empty text; -2: none
    bool dated;       // drq takes the import's day
};

Cell kindOf(const QString &field)
{
    static const QStringList numbers{QStringLiteral("dj"),   QStringLiteral("dj1"),  QStringLiteral("dj2"),
                                     QStringLiteral("tldj"), QStringLiteral("clbz"), QStringLiteral("mmzl")};
    static const QStringList flags{QStringLiteral("sfzl"), QStringLiteral("sfrcl"), QStringLiteral("sfbmcl")};
    return numbers.contains(field) ? Cell::Number : flags.contains(field) ? Cell::Flag : Cell::Text;
}

Layout layoutOf(ReferenceImport::List list)
{
    using L = ReferenceImport::List;
    using I = ImportLayout::Import;
    Layout l;
    I sheet = I::TermsList;
    switch (list) {
    case L::Materials:
        l = {"g_ycljgb", {}, 2, 0, true};
        sheet = I::Materials;
        break;
    case L::Processes:
        l = {"g_jgdjb", {}, 1, 0, true};
        sheet = I::Processes;
        break;
    case L::PurchasedParts:
        l = {"g_wgjb", {}, 1, 1, true};
        sheet = I::PurchasedParts;
        break;
    case L::SpecialSteel:
        l = {"g_tsjgb", {}, 2, -1, true};
        sheet = I::SpecialSteel;
        break;
    case L::ProcessTerms:
        l = {"g_syb", {}, 2, 0, false};
        sheet = I::TermsList;
        break;
    }
    const QList<ImportLayout::Column> &columns = ImportLayout::of(sheet).columns;
    for (int at = 0; at < columns.size(); ++at)
        if (!columns[at].field.isEmpty())
            l.columns.append({columns[at].field, kindOf(columns[at].field), at});
    return l;
}

QString letter(int column) { return QString(QChar(u'A' + column)); }

// The update of the imported columns and the insert of a new row; their placeholders take
// the written values in the orders given (indexes into `written`).
struct Statements {
    QString update, insert;
    QStringList written;   // every column the import writes, keys first
    QList<int> updateOrder, insertOrder;
};

Statements statementsOf(const Layout &l)
{
    Statements s;
    for (const Column &c : l.columns)
        s.written << c.name;
    if (l.mnemonicOf != -2)
        s.written << QStringLiteral("pyzjh");
    if (l.dated)
        s.written << QStringLiteral("drq");
    QStringList sets, where;
    QList<int> whereOrder;
    for (int i = 0; i < s.written.size(); ++i) {
        const QString &c = s.written[i];
        if (i == 0) {
            where << QStringLiteral("%1 = ?").arg(c);
            whereOrder << i;
        } else if (i < l.keys) {   // an empty key part finds older rows that hold NULL there
            where << QStringLiteral("(%1 = ? OR (%1 IS NULL AND ? = ''))").arg(c);
            whereOrder << i << i;
        } else {
            sets << QStringLiteral("%1 = ?").arg(c);
            s.updateOrder << i;
        }
        s.insertOrder << i;
    }
    s.updateOrder << whereOrder;
    const QString table = QLatin1String(l.table);
    s.update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    s.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, s.written.join(QStringLiteral(", ")),
                        QStringList(s.written.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    return s;
}

// PostgreSQL: a batch's rows as one statement, since a round trip a row costs more than the
// row. The rows travel as one JSON parameter; a row whose key is in the table updates it as
// the row's own update would, the others are inserted in sheet order. A key the batch holds
// twice is staged once with its last values, which is what the second row's update leaves.
class StagedBatch
{
public:
    StagedBatch(QSqlDatabase db, const Layout &l, const Statements &s, const QVariant &day)
        : m_db(db), m_written(s.written), m_day(day), m_dated(l.dated), m_used(SqlDialect::isPostgres(db))
    {
        if (m_dated)
            m_written.removeLast();   // the import's day is one parameter, not a value a row
        QStringList types, sets, where, from;
        for (int i = 0; i < m_written.size(); ++i) {
            const QString &c = m_written[i];
            const Cell kind = i < l.columns.size() ? l.columns[i].kind : Cell::Text;
            types << c
                         + (kind == Cell::Number ? QStringLiteral(" float8")
                            : kind == Cell::Flag ? QStringLiteral(" boolean")
                                                 : QStringLiteral(" text"));
            from << QStringLiteral("v.") + c;
            if (i == 0)
                where << QStringLiteral("t.%1 = v.%1").arg(c);
            else if (i < l.keys)
                where << QStringLiteral("(t.%1 = v.%1 OR (t.%1 IS NULL AND v.%1 = ''))").arg(c);
            else
                sets << QStringLiteral("%1 = v.%1").arg(c);
        }
        QStringList columns = m_written;
        if (m_dated) {
            const QString day = QStringLiteral("CAST(? AS %1)").arg(SqlDialect::dateTimeType(db));
            sets << QStringLiteral("drq = ") + day;
            columns << QStringLiteral("drq");
            from << day;
        }
        const QString table = QLatin1String(l.table);
        m_sql = QStringLiteral("WITH v AS (SELECT * FROM json_to_recordset(CAST(? AS json)) AS v(qm_o int, %1)), "
                               "u AS (UPDATE %2 t SET %3 FROM v WHERE %4 RETURNING v.qm_o) "
                               "INSERT INTO %2 (%5) SELECT %6 FROM v WHERE v.qm_o NOT IN (SELECT qm_o FROM u) "
                               "ORDER BY v.qm_o")
                    .arg(types.join(QStringLiteral(", ")), table, sets.join(QStringLiteral(", ")),
                         where.join(QStringLiteral(" AND ")), columns.join(QStringLiteral(", ")),
                         from.join(QStringLiteral(", ")));
    }

    bool active() const { return m_active; }
    // SQLite has no round trips to save: its rows run their own statements
    void open() { m_active = m_used; }
    void abandon()
    {
        m_active = false;
        m_rows = QJsonArray();
        m_at.clear();
    }
    void add(const QString &key, const QVariantList &values)
    {
        QJsonObject row{{QStringLiteral("qm_o"), int(m_rows.size())}};
        for (int i = 0; i < m_written.size(); ++i)
            row.insert(m_written[i], QJsonValue::fromVariant(values[i]));
        const auto known = m_at.constFind(key);
        if (known == m_at.cend()) {
            m_at.insert(key, int(m_rows.size()));
            m_rows.append(row);
        } else {
            row.insert(QStringLiteral("qm_o"), *known);
            m_rows[*known] = row;
        }
    }
    // Writes the staged rows; the batch is over either way.
    bool flush(DbError *error)
    {
        const QJsonArray rows = m_rows;
        abandon();
        if (rows.isEmpty())
            return true;
        if (!m_statement)
            m_statement = std::make_unique<DbStatement::Prepared>(m_db, m_sql);
        QVariantList values{QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))};
        if (m_dated)
            values << m_day << m_day;
        return m_statement->run(values, error);
    }

private:
    QSqlDatabase m_db;
    QStringList m_written;   // the columns a row carries, keys first
    QVariant m_day;          // the import's
    bool m_dated;
    bool m_used;   // on this engine
    QString m_sql;
    std::unique_ptr<DbStatement::Prepared> m_statement;
    bool m_active = false;
    QJsonArray m_rows;
    QHash<QString, int> m_at;   // staged row of a key
};

// The values of a row in the order a statement's placeholders take them.
QVariantList inOrder(const QVariantList &values, const QList<int> &order)
{
    QVariantList out;
    out.reserve(order.size());
    for (int i : order)
        out << values[i];
    return out;
}

// An empty text is stored as empty text, never NULL.
QString notNull(const QString &text) { return text.isNull() ? QString(QLatin1String("")) : text; }

bool numberValue(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

}   // namespace

bool ReferenceImport::flagValue(const QString &text)
{
    // an Excel 97 file gives a truth value TRUE as the number 1
    double v = 0;
    return text.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 || (numberValue(text, &v) && v == 1);
}

ReferenceImport::Result ReferenceImport::run(QSqlDatabase db, List list, const Sheet &sheet, const QDate &day,
                                             const std::function<void(int)> &progress)
{
    Result result;
    const Layout layout = layoutOf(list);
    const Statements st = statementsOf(layout);
    const QHash<QString, int> widths = DbAccess::textWidths(db, QLatin1String(layout.table));
    const QVariant date = SqlDialect::toDb(db, day);
    DbStatement::Prepared update(db, st.update), insert(db, st.insert);
    // a savepoint for every row costs more than the row on SQLite: batches are run again
    // row by row only when one of their rows fails
    // the text indexes take each batch's new rows at once, not row by row
    TTextIndexDeferral textIndex(db, QLatin1String(layout.table));
    QSet<QString> added;   // keys of the rows added since the text index last caught up
    // a batch that fails as a whole runs again row by row through the two statements
    StagedBatch staged(db, layout, st, date);
    RowBatchWriter writer(db, 250, RowBatchWriter::Strategy::ReplayOnFailure);
    writer.setTransactionSteps(
        [&textIndex, &added, &staged](DbError *e) {
        added.clear();
        staged.open();
        return textIndex.open(e);
        },
        [&textIndex, &staged](DbError *e) { return staged.flush(e) && textIndex.close(e); },
        [&textIndex, &staged] {
        textIndex.abandon();
        staged.abandon();
    });
    QList<QPair<int, QString>> refused;   // before the database saw them
    const int columns = int(layout.columns.size());
    for (int row = 1; row < sheet.rowCount; ++row) {
        if (progress)
            progress(row + 1);
        QVariantList values;
        QString tooLong;
        bool blank = true;
        for (int c = 0; c < columns; ++c) {
            const QString text = notNull(DbAccess::clean(sheet.cell(row, layout.columns[c].at).trimmed()));
            blank = blank && text.isEmpty();
            switch (layout.columns[c].kind) {
            case Cell::Text: {
                const int width = widths.value(layout.columns[c].name);
                // the engines count characters; a text no longer in UTF-16 units fits anyway
                if (width > 0 && text.size() > width && text.toUcs4().size() > width && tooLong.isEmpty())
                    tooLong = QStringLiteral("%1列的内容太长：最多%2个字符。").arg(letter(layout.columns[c].at)).arg(width);
                values << text;
                break;
            }
            case Cell::Number: {
                double v = 0;
                if (!text.isEmpty() && !numberValue(text, &v))
                    ++result.notNumbers;
                values << v;
                break;
            }
            case Cell::Flag:
                values << flagValue(text);
                break;
            }
        }
        // no key: nothing to find or file it by (a blank line is no row at all)
        if (values.first().toString().isEmpty()) {
            if (!blank)
                ++result.skipped;
            continue;
        }
        if (!tooLong.isEmpty()) {
            refused << qMakePair(row + 1, tooLong);
            continue;
        }
        if (layout.mnemonicOf >= 0)
            values << notNull(pyzjh(values[layout.mnemonicOf].toString()));
        else if (layout.mnemonicOf == -1)
            values << notNull(QString());
        if (layout.dated)
            values << date;
        QStringList keyParts;
        for (int i = 0; i < layout.keys; ++i)
            keyParts << values[i].toString();
        const QString key = keyParts.join(QChar(0));
        writer.write(row + 1, [&update, &insert, &st, &textIndex, &added, &staged, values, key](DbError *error) {
            if (staged.active()) {
                staged.add(key, values);
                return true;
            }
            // a row added in this batch is indexed before it changes
            if (textIndex.active() && added.contains(key)) {
                if (!textIndex.catchUp(error))
                    return false;
                added.clear();
            }
            if (!update.run(inOrder(values, st.updateOrder), error))
                return false;
            if (update.query().numRowsAffected() > 0)
                return true;
            if (!insert.run(inOrder(values, st.insertOrder), error))
                return false;
            if (textIndex.active())
                added.insert(key);
            return true;
        });
    }
    writer.finish();
    result.imported = writer.written();
    // a table that grew or changed by thousands of rows plans better with fresh statistics
    if (result.imported >= 1000)
        SqlDialect::refreshStatistics(db);
    result.failed = refused;
    for (const RowBatchWriter::Failure &f : writer.failures())
        result.failed << qMakePair(f.row, f.error.message());
    std::sort(result.failed.begin(), result.failed.end());
    result.skipped += int(result.failed.size());
    return result;
}

QString ReferenceImport::summary(const Result &r)
{
    QString text = QStringLiteral("导入完成：共导入%1行，跳过%2行。").arg(r.imported).arg(r.skipped);
    if (r.notNumbers > 0)
        text += QStringLiteral("\n有%1个数值单元格不是数字，已按0导入。").arg(r.notNumbers);
    const int shown = qMin(10, int(r.failed.size()));
    for (int i = 0; i < shown; ++i)
        text += QStringLiteral("\n第%1行没有导入：%2").arg(r.failed[i].first).arg(r.failed[i].second);
    if (r.failed.size() > shown)
        text += QStringLiteral("\n……另有%1行没有导入。").arg(r.failed.size() - shown);
    return text;
}
