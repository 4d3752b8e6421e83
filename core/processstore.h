#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The process price table g_jgdjb as the process editor and the process list write it.
class ProcessStore
{
public:
    struct Record {
        QString gxmc, pyzjh, dw, jgfs, bzsm, mclb;
        double dj2 = 0, dldj = 0, jxdj = 0;   // dj1 is written as dj2
        bool sfzl = false, sfrcl = false, sfbmcl = false, sfag = false;
        QDateTime drq;
    };

    explicit ProcessStore(QSqlDatabase db);

    // What the list reads: its columns and the row identity; the editor reads the whole row.
    static inline const QString ListColumns = QStringLiteral("iid, gxmc, dj2, dw, bzsm, pyzjh");
    // The list's search: every process by name, or those whose names begin with `name`.
    static void searchStatement(const QSqlDatabase &db, const QString &name, QString *sql, QVariantMap *values);

    // Distinct process names and units in ascending order.
    QStringList names() const;
    QStringList units() const;
    // iid of the process with this name; 0 when none.
    int iidByName(const QString &gxmc) const;

    // Files the process under category `nodeId` of jf_qybgxmc (its ancestors looked up).
    // Returns the new iid, 0 on failure (a name another process has: a duplicate).
    int insert(const Record &r, int nodeId);
    // Updates the row by iid: name, prices, heat and surface flags, note, date, power and
    // machine price, mode and unit. The category, the by-weight and by-count flags and (unless
    // the name changes) the mnemonic stay as stored.
    bool update(int iid, const Record &r);
    bool remove(int iid);
    QSqlError sqlError() const { return m_error; }

private:
    bool fail(const class QSqlQuery &q);
    QSqlDatabase m_db;
    QSqlError m_error;
};
