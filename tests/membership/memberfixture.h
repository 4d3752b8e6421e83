/*
 * Fills a test database with one small, fixed set of staff, members, consumption and points
 * exchanges, and reads results back out of grids and exported workbooks. The rows sit on purpose
 * at the edges the queries must get right: the minute before May, the evening of the last day, the
 * first of June. all() runs the three fill steps in turn; the tests' expected lists and sums are
 * worked out from these values, so changing a row or the insertion order changes them too.
 */
#pragma once
#include "app/helpers/tlistgrid.h"
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

// Members, their consumption and points exchanges around 2024-05-31, the test's today.
//   staff (iid order): 张伟, 李娜, 李娜娜
//   members (iid order): 王小明 K001 (birthday 08-10, mobile), 王芳 K002 (08-10, no mobile),
//   张三丰 W003 (12-01), 李四 K004 (08-10)
namespace MemberFixture {

// Ten in the morning, yet records dated later the same day (18:30 and 20:00) are expected in a
// range ending on 05-31, so ranges go by whole days.
inline const QDateTime Today(QDate(2024, 5, 31), QTime(10, 0));

// The year is fixed at 2024. Going through SqlDialect::toDb gives the date in the form the
// database behind db expects, so the same fixture serves different engines.
inline QVariant at(QSqlDatabase db, int month, int day, int hour = 0, int minute = 0)
{
    return SqlDialect::toDb(db, QDateTime(QDate(2024, month, day), QTime(hour, minute)));
}

// The order of insertion is the order the staff boxes are expected to show. 李娜 is also the
// beginning of 李娜娜, which tells a whole-name match from a match on the beginning.
inline void staff(QSqlDatabase db)
{
    for (const char *name : {"张伟", "李娜", "李娜娜"})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_ygb (ygxm, pyzjh, gz, cjmc) VALUES (?, '', '车工', '一车间')"),
                              {QString::fromUtf8(name)}));
}

// QVERIFY returns from the function it stands in, so these helpers must be void. The running
// totals are stored as 0 and stay so: consumption() and exchange() insert their own rows and do
// not touch the member.
inline void member(QSqlDatabase db, const QString &djh, const QString &card, const QString &name, const QString &mnemonic,
                   const QString &phone, const QString &mobile, const QString &birthday, const QString &staffName)
{
    QVERIFY(TestEnv::exec(
        db,
        QStringLiteral("INSERT INTO jf_khzlb (djh, khkh, khxm, pyzjh, khxb, khdh, khsj, addr, bz, "
                       "csrq, sfzh, ygxm, zjfs, zxhje, zcbje, zylje, xhrq, djrq) "
                       "VALUES (?, ?, ?, ?, '男', ?, ?, '杭州市文三路 90 号', '', ?, '', ?, 0, 0, 0, 0, ?, ?)"),
        {djh, card, name, mnemonic, phone, mobile, birthday, staffName, at(db, 1, 5), at(db, 1, 5)}));
}

// 张三丰 has a card starting with W but the mnemonic zsf, so a search for W reaches him by card
// alone. 王芳 gets a null mobile, which makes her the member that messages must skip.
inline void members(QSqlDatabase db)
{
    member(db, QStringLiteral("20240000001"), QStringLiteral("K001"), QStringLiteral("王小明"), QStringLiteral("wxm"),
           QStringLiteral("0571-88001234"), QStringLiteral("13800000001"), QStringLiteral("08-10"), QStringLiteral("李娜"));
    member(db, QStringLiteral("20240000002"), QStringLiteral("K002"), QStringLiteral("王芳"), QStringLiteral("wf"),
           QStringLiteral("0571-88005678"), QString(), QStringLiteral("08-10"), QStringLiteral("张伟"));
    member(db, QStringLiteral("20240000003"), QStringLiteral("W003"), QStringLiteral("张三丰"), QStringLiteral("zsf"),
           QStringLiteral("13900000003"), QStringLiteral("13900000003"), QStringLiteral("12-01"), QStringLiteral("李娜"));
    member(db, QStringLiteral("20240000004"), QStringLiteral("K004"), QStringLiteral("李四"), QStringLiteral("ls"),
           QString(), QStringLiteral("13700000004"), QStringLiteral("08-10"), QStringLiteral("李娜娜"));
}

// The amount is bound twice, as the sum spent and again as the points earned. The time text is the
// same in every row and does not follow the time inside rq.
inline void consumption(QSqlDatabase db, const QString &djh, const QString &name, const QString &card, const QVariant &rq,
                        double cost, double amount, double profit, const QString &kind, const QString &staffName)
{
    QVERIFY(
        TestEnv::exec(db,
                      QStringLiteral("INSERT INTO jf_xhgmb (djh, khxm, khkh, rq, sj, czlx, cbje, xhje, ylje, jf, "
                                     "bzsm, gmlx, ygxm) VALUES (?, ?, ?, ?, '9:30:00', '消费', ?, ?, ?, ?, '', ?, ?)"),
                      {djh, name, card, rq, cost, amount, profit, amount, kind, staffName}));
}

// Points are passed negative, as they are taken away: -300 is stored with 1000 before and 700
// after.
inline void exchange(QSqlDatabase db, const QString &djh, const QString &name, const QString &card, const QVariant &rq,
                     double points, const QString &staffName)
{
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO jf_dhmxb (djh, khxm, khkh, rq, sj, czlx, yjfs, jfs, xjfs, spmc, "
                                         "dgjf, dhsl, bzsm, ygxm) VALUES (?, ?, ?, ?, '15:00:00', '兑换', 1000, ?, ?, "
                                         "'保温杯', 150, 2, '', ?)"),
                          {djh, name, card, rq, points, 1000 + points, staffName}));
}

// Consumption in May 2024 and on the days around it, and points exchanged.
inline void records(QSqlDatabase db)
{
    const QString own = QStringLiteral("自已购买"), introduced = QStringLiteral("被介绍购买");
    const QString m1 = QStringLiteral("20240000001"), m2 = QStringLiteral("20240000002"),
                  m3 = QStringLiteral("20240000003"), m4 = QStringLiteral("20240000004");
    const QString n1 = QStringLiteral("王小明"), n2 = QStringLiteral("王芳"), n3 = QStringLiteral("张三丰"),
                  n4 = QStringLiteral("李四");
    const QString lina = QStringLiteral("李娜"), zhangwei = QStringLiteral("张伟"), linana = QStringLiteral("李娜娜");
    consumption(db, m1, n1, QStringLiteral("K001"), at(db, 5, 1, 9, 15), 100.1, 15800.25, 15700.15, own, lina);
    consumption(db, m1, n1, QStringLiteral("K001"), at(db, 5, 31, 18, 30), 0.2, 0.1, -0.1, introduced, lina);
    // One minute before May: a range starting on 05-01 must leave it out, while a query without
    // dates takes it in.
    consumption(db, m2, n2, QStringLiteral("K002"), at(db, 4, 30, 23, 59), 50, 80, 30, own, zhangwei);
    consumption(db, m2, n2, QStringLiteral("K002"), at(db, 5, 15), 12.5, 20, 7.5, QStringLiteral("积分赠送"), zhangwei);
    consumption(db, m3, n3, QStringLiteral("W003"), at(db, 6, 1), 1, 2, 1, own, lina);
    consumption(db, m3, n3, QStringLiteral("W003"), at(db, 5, 10, 14), 3, 5, 2, own, linana);
    // No staff name here, so the statistics by staff must drop this row although the totals by
    // member count it.
    consumption(db, m4, n4, QStringLiteral("K004"), at(db, 5, 20, 11), 10, 30, 20, own, QString());
    exchange(db, m1, n1, QStringLiteral("K001"), at(db, 5, 31, 20), -300, lina);
    exchange(db, m2, n2, QStringLiteral("K002"), at(db, 5, 2), -150.5, zhangwei);
    exchange(db, m1, n1, QStringLiteral("K001"), at(db, 4, 1), -100, lina);
    exchange(db, m4, n4, QStringLiteral("K004"), at(db, 5, 3), -20, linana);
}

// A cell of a workbook read back by readXlsxCells, by its reference ("B2"): its text, or its
// number in the shortest form; empty when the row has no such cell.
inline QString cell(const QJsonArray &rows, const QString &ref)
{
    for (const QJsonValue &row : rows)
        for (const QJsonValue &c : row.toArray()) {
            // A cell is an array of reference, type and value. Numbers are printed with 15
            // significant digits, so the rounding noise of a sum such as 100.1 + 0.2 does not show
            // in the text.
            const QJsonArray a = c.toArray();
            if (a[0].toString() == ref)
                return a[1].toString() == QLatin1String("n") ? QString::number(a[2].toDouble(), 'g', 15) : a[2].toString();
        }
    return QString();
}

// A field of every listed row, as stored.
inline QStringList values(const TListGrid *grid, const char *field)
{
    // Reads the grid's values rather than its display texts, one entry for each row in list order.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QLatin1String(field)).toString();
    return out;
}

// The records repeat the number, name and card that members() gave each member, so the two must be
// changed together.
inline void all(QSqlDatabase db)
{
    staff(db);
    members(db);
    records(db);
}
}
