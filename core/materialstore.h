#pragma once
#include "core/dberror.h"
#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>

// The material price table g_ycljgb as the material editor writes it.
class MaterialStore
{
public:
    struct Record {
        QString clbh, zdclbh, clmcgg, xhgg, pyzjh, jffs, dw, bzsm, cllb;
        double dj2 = 0, tldj = 0, clbz = 0, xcmmzl = 0;   // dj1 is written as dj2
        QDateTime drq;
        int jiid = 0, fid = 0;                             // the node and its parent
    };
    struct Picture {
        QByteArray jpeg;   // empty: no picture
        QString tpmc;
    };

    explicit MaterialStore(QSqlDatabase db);

    // Distinct units in ascending order (the editor's unit list).
    QStringList units() const;
    // iid of the material with this code; 0 when none (and always for an empty code,
    // which is never a key).
    int iidByCode(const QString &clbh) const;
    // fid2 … fid8 of a node whose parent is `fid`: the parent's ancestors read from the
    // category table; a missing row (the root included) gives 0 from there on.
    std::array<int, 7> upperAncestors(int fid) const;

    // Picture row and material row in one transaction. Returns the new iid, 0 on failure.
    int insert(const Record &r, const Picture &picture);
    // Updates the row by iid: prices, dates, name, model and size, unit, note and modes;
    // code, mnemonic, number, category and weight stay. The picture goes in with it.
    bool update(int iid, const Record &r, const Picture &picture);
    // Why the last write failed, in our words; lastDbError() has the driver's text too.
    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }

private:
    bool fitTexts(Record &r);
    void bindEditable(class QSqlQuery &q, const Record &r) const;
    bool addPicture(const Record &r, const Picture &picture);
    QSqlDatabase m_db;
    DbError m_error;
};
