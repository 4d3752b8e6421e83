/*
 * Lists, adds and deletes rows of g_syb and imports them from a workbook sheet. The pair of gxmc
 * and gysy ties the methods together: exists() looks it up and the import replaces what is stored
 * under it, while add() inserts without looking, so a caller who wants no second row asks exists()
 * first. add() and remove() leave the driver's error in m_error, whereas the import returns its
 * outcome, collected row by row, as a result.
 */
#include "core/processtermstore.h"
#include "core/pinyin.h"
#include "core/rowbatch.h"
#include "core/sqldialect.h"
#include "core/workbookreader.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Both forms of the list select these columns, so the result has the same layout with or without a
// name.
const QString Columns = QStringLiteral("iid, gxmc, gysy, pyzjh, drq");
}

ProcessTermStore::ProcessTermStore(QSqlDatabase db) : m_db(db) {}

void ProcessTermStore::listStatement(const QSqlDatabase &db, const QString &name, QString *sql, QVariantMap *values)
{
    // Cleared first because the statement for an empty name has no placeholder, and a value left
    // from an earlier search would have nothing to bind to.
    values->clear();
    if (name.isEmpty()) {
        *sql = QStringLiteral("SELECT %1 FROM g_syb ORDER BY gxmc, gysy").arg(Columns);
        return;
    }
    *sql = QStringLiteral("SELECT %1 FROM g_syb WHERE gxmc %2 :gxmc%3 ORDER BY gxmc, gysy")
               .arg(Columns, SqlDialect::likeOperator(db), QLatin1String(SqlDialect::LikeEscape));
    // The name travels as a bound value, so a quote in it cannot end the SQL text; only the column
    // list, operator and escape clause are pasted in.
    values->insert(QStringLiteral(":gxmc"), SqlDialect::startsWithPattern(name));
}

bool ProcessTermStore::exists(const QString &gxmc, const QString &gysy) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM g_syb WHERE gxmc = :gxmc AND gysy = :gysy"));
    q.bindValue(QStringLiteral(":gxmc"), gxmc);
    q.bindValue(QStringLiteral(":gysy"), gysy);
    // False also when the query fails, and no error is kept, so false does not prove that the pair
    // is absent.
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool ProcessTermStore::add(const QString &gxmc, const QString &gysy, const QString &pyzjh, const QDate &drq)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO g_syb (gxmc, gysy, pyzjh, drq) VALUES (:gxmc, :gysy, :pyzjh, :drq)"));
    q.bindValue(QStringLiteral(":gxmc"), gxmc);
    q.bindValue(QStringLiteral(":gysy"), gysy);
    q.bindValue(QStringLiteral(":pyzjh"), pyzjh);
    q.bindValue(QStringLiteral(":drq"), SqlDialect::toDb(m_db, drq));
    if (q.exec())
        return true;
    // Set only on failure and not cleared on success, so the error belongs to this call only when
    // it returned false.
    m_error = q.lastError();
    return false;
}

bool ProcessTermStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM g_syb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    // Deleting an iid that no row has also returns true, since only a failed statement counts as
    // an error.
    if (q.exec())
        return true;
    m_error = q.lastError();
    return false;
}

ProcessTermStore::ImportResult ProcessTermStore::importSheet(const WorkbookReader &book, const QDate &drq,
                                                             const std::function<void()> &progress)
{
    ImportResult result;
    // Both statements are prepared once before the loop and only rebound for each row.
    QSqlQuery del(m_db), ins(m_db);
    del.prepare(QStringLiteral("DELETE FROM g_syb WHERE gxmc = :gxmc AND gysy = :gysy"));
    ins.prepare(QStringLiteral("INSERT INTO g_syb (gxmc, gysy, pyzjh, drq) VALUES (:gxmc, :gysy, :pyzjh, :drq)"));
    const QVariant day = SqlDialect::toDb(m_db, drq);
    RowBatchWriter writer(m_db);
    // Row index 0 is never imported. A sheet of three rows gives indexes 1 and 2, which go to the
    // writer as row numbers 2 and 3.
    for (int row = 1; row < book.rowCount(); ++row) {
        const QString gxmc = book.cellText(row, 0).trimmed();
        const QString gysy = book.cellText(row, 1).trimmed();
        // A row lacking either text after trimming is passed over before the writer sees it, so it
        // counts neither as written nor as failed and does not call progress.
        if (gxmc.isEmpty() || gysy.isEmpty())
            continue;
        if (progress)
            progress();
        // The callback refers to this iteration's gxmc and gysy, so it must not be kept beyond the
        // iteration.
        writer.write(row + 1, [&](QSqlError *error) {
            del.bindValue(QStringLiteral(":gxmc"), gxmc);
            del.bindValue(QStringLiteral(":gysy"), gysy);
            // The delete has to come first, or it would take the new row with it. Finding nothing
            // to delete is no failure, and a pair that occurs twice in the sheet ends up with the
            // later row's data.
            if (!del.exec()) {
                *error = del.lastError();
                return false;
            }
            ins.bindValue(QStringLiteral(":gxmc"), gxmc);
            ins.bindValue(QStringLiteral(":gysy"), gysy);
            // Derived from gxmc here, while add() stores the text its caller gives.
            ins.bindValue(QStringLiteral(":pyzjh"), pyzjh(gxmc));
            ins.bindValue(QStringLiteral(":drq"), day);
            if (!ins.exec()) {
                *error = ins.lastError();
                return false;
            }
            return true;
        });
    }
    // The counts are read only after the writer has finished, so they include whatever that last
    // step still changes.
    writer.finish();
    result.written = writer.written();
    result.failed = writer.failures();
    return result;
}
