/*
 * Puts customer categories and customers straight into the test database and reads them back, so
 * that tests can compare stored rows with known values. A customer's filing is a chain of category
 * IDs from its own category up to the top, padded with zeros to nine columns; addFull uses the IDs
 * that categories inserts. The inserting helpers check with QVERIFY, which on failure leaves only
 * the helper, so the calling test goes on but is marked as failed.
 */
#pragma once
#include "core/data/pinyin.h"
#include "coreenv.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Customers and customer categories for the customer tests.
namespace CustomerFixture {

// Categories 华东 1 › 江苏 3 › 苏州 7, and 华南 9 at the top level.
inline void categories(QSqlDatabase db)
{
    // The last two columns repeat the ID as text and the caption, so 苏州 is stored as 7, 3, 苏州,
    // "7", 苏州.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("华东")}, QVariantList{3, 1, QStringLiteral("江苏")},
                            QVariantList{7, 3, QStringLiteral("苏州")}, QVariantList{9, 0, QStringLiteral("华南")}})
        QVERIFY(CoreEnv::exec(db, QStringLiteral("INSERT INTO jf_qyb (ID, PID, Caption2, kmh, kmm) VALUES (?, ?, ?, ?, ?)"),
                              row + QVariantList{row[0].toString(), row[2]}));
}

// A customer as the editor writes one, filed at the root unless told.
inline void add(QSqlDatabase db, const QString &code, const QString &name, const QString &phone = QString(),
                const QString &generated = QString(), int jiid = 0, int fid = 0, int fid2 = 0)
{
    // The pinyin code is worked out from the name, and the levels above fid2 are fixed at 0.
    QVERIFY(CoreEnv::exec(db,
                          QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, zdkhbh, jf, "
                                         "lb, jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, fid8) "
                                         "VALUES (?, ?, ?, '工业园区星湖街328号', '王建国', ?, ?, 0, '', ?, ?, ?, "
                                         "0, 0, 0, 0, 0, 0)"),
                          {code, name, pyzjh(name), phone, generated, jiid, fid, fid2}));
}

// A customer under 苏州 whose columns off the form (fax, bank, account, tax number, points,
// generated number) hold values.
inline void addFull(QSqlDatabase db, const QString &code)
{
    QVERIFY(CoreEnv::exec(
        db,
        QStringLiteral(
            "INSERT INTO dd_khmcb (khbh, khmc, pyzjh, khdz, lxr, lxdh, czhm, bzsm, khyh, gszh, gssh, jf, zdkhbh, lb, "
            "jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, fid8) VALUES (?, '苏州精密机械', 'szjmjx', '旧地址', "
            "'李四', "
            "'0512-6688', '0512-6689', '老客户', '工商银行园区支行', '6222020402001234', '91320594MA1', 120.5, "
            "'20007', "
            "'苏州', 7, 3, 1, 0, 0, 0, 0, 0, 0)"),
        {code}));
}

inline QSqlRecord row(QSqlDatabase db, const QString &code)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM dd_khmcb WHERE khbh = :k"));
    q.bindValue(QStringLiteral(":k"), code);
    if (q.exec() && q.next())
        return q.record();
    // An unknown code or a failed query gives an empty record, whose values read as 0 or as empty
    // text.
    return {};
}

inline int count(QSqlDatabase db)
{
    return CoreEnv::scalar(db, QStringLiteral("SELECT count(*) FROM dd_khmcb")).toInt();
}

// Own category first, then its ancestors from the nearest up: 苏州 gives 7, 3, 1 and six zeros. An
// empty record also gives nine zeros, the same as a customer at the root.
inline QVariantList filing(const QSqlRecord &r)
{
    QVariantList out;
    for (const char *c : {"jiid", "fid", "fid2", "fid3", "fid4", "fid5", "fid6", "fid7", "fid8"})
        out << r.value(QLatin1String(c)).toInt();
    return out;
}
}
