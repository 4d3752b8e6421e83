#pragma once
#include "core/data/dbstore.h"
#include "core/lists/listquery.h"
#include "core/data/tabledesc.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Member customers (jf_khzlb): the lists that find them and the delete that takes their
// consumption and points-exchange records along.
class MemberStore : public DbStore
{
public:
    static inline const QString Table = QStringLiteral("jf_khzlb");
    // What the member and birthday lists read.
    static inline const QString ListColumns =
        QStringLiteral("iid, djh, khkh, khxm, pyzjh, khxb, khdh, khsj, addr, bz, csrq, ygxm, sfzh");

    // The member table as the member editor writes it.
    static const TableDesc &table();

    explicit MemberStore(QSqlDatabase db);

    // Members whose name or mnemonic (and, with `withCard`, card number) begins with
    // `nameText`, narrowed to those whose telephone or mobile begins with `phoneText` when it
    // is not empty; in iid order.
    static TListStatement search(const QSqlDatabase &db, const QString &nameText, const QString &phoneText, bool withCard);
    // Members whose birthday text equals `monthDay` ("08-20") exactly; in iid order.
    static TListStatement bornOn(const QString &monthDay);

    // Deletes the member and the consumption and points-exchange records carrying its
    // number, all or nothing. A member without a number takes only its own row.
    bool remove(int iid, const QString &djh);

private:
    QSqlDatabase m_db;
};
