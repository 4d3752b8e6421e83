#pragma once
#include "core/quotation/partquote.h"
#include "core/quotation/partquoteprint.h"
#include "core/data/tglobal.h"
#include "testenv.h"
#include <QtTest>

// A product's rolled-up quotation on the server, as the print reads it: two parts (one with
// its material row) and the total row, two purchased parts and the customer's contact;
// a second product's rows stay out of every print.
//   total row: sl 6, zzl 9.9, zs 140, clje 381.8, jgje 967.8, rclje 40, bmclje 56.8,
//   tlje 12.8, hjje 1645.78; purchased: 4 × 12.5 = 50 and 16 × 0.85 = 13.6 (S 63.6).
// The window's total: 1645.78 + 50 + 30 + 0 + 20 + 63.6 × 1.08 (68.688) = 1814.468.
namespace PartPrintFixture {

inline const QDateTime Now(QDate(2024, 6, 12), QTime(10, 15));
inline const QString Code = QStringLiteral("GJ-2024-031");
inline const QString Customer = QStringLiteral("江南液压件厂");

inline void detailRow(QSqlDatabase db, const QString &cpbh, const QVariantList &v)
{
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_cpbjmxb (ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, "
                                         "rclje, bmclje, tlje, gljez, lljez, hjdj, hjje, ljbz, ljbh_djh, dygje, cpbh) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          QVariantList(v) << cpbh));
}

inline void purchased(QSqlDatabase db, const QString &cpbh, const QVariantList &v)
{
    QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_wgjmxb (wlbh, wlmc, sl, dj, je, cpbh) VALUES (?, ?, ?, ?, ?, ?)"),
                          QVariantList(v) << cpbh));
}

inline void fixture(QSqlDatabase db, bool withPurchased = true)
{
    const QVariant null;
    detailRow(db, Code,
              {"LJ-01", "阀体", "", "含1种材料", 2, 3.25, 45, 120.5, 310.4, 20, 15.6, 4.2, 23.12, 46.23, 531.65, 1063.3,
               PartQuote::PartFlag, "20240310000001", 12.75});
    detailRow(db, Code,
              {"LJ-01", "阀体", "C0101", "45#圆钢 Φ80", 2, 3.25, null, 118.75, null, null, null, null, 0, 0, null, null,
               PartQuote::MaterialFlag, "20240310000001", null});
    detailRow(db, Code,
              {"LJ-02", "端盖", "", "含0种材料", 4, 0.85, 12.5, 35.2, 86.75, 0, 6.4, 1.1, 6.36, 12.71, 145.62, 582.48,
               PartQuote::PartFlag, "20240310000002", null});
    detailRow(db, Code,
              {PartQuote::TotalRow, "  ", "  ", "  ", 6, 9.9, 140, 381.8, 967.8, 40, 56.8, 12.8, 71.68, 143.3, null,
               1645.78, PartQuote::PartFlag, "     ", null});
    detailRow(db, QStringLiteral("GJ-2024-032"),
              {PartQuote::TotalRow, "  ", "  ", "  ", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, null, 99999.5, PartQuote::PartFlag,
               "     ", null});
    if (withPurchased) {
        purchased(db, Code, {"W001", "O型密封圈 Φ80×3.1", 4, 12.5, 50});
        purchased(db, Code, {"W002", "内六角螺钉 M8×25", 16, 0.85, 13.6});
    }
    purchased(db, QStringLiteral("GJ-2024-032"), {"W009", "轴承 6205", 2, 31.5, 63});
    QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO dd_khmcb (khbh, khmc, lxr, lxdh) VALUES (?, ?, ?, ?)"),
                          {"KH0031", Customer, "周建国", "0510-82345678"}));
    Global->s_gsmc = QStringLiteral("无锡精诚液压机械有限公司");
    Global->s_gsdz = QStringLiteral("无锡市惠山区堰新路18号");
    Global->s_lxdh = QStringLiteral("0510-83591166");
    Global->s_lxr = QStringLiteral("陈晓东");
    Global->s_czhm = QStringLiteral("0510-83591167");
    Global->s_sl = QStringLiteral("13");
    Global->strllbz = PartQuote::ProfitOnAll;
}

// The quotation as the window shows it after a computation: the visible rates 6 / 12 / 13
// and fees. The window's summary fields hold the load step's values; the print takes none
// of them.
inline PartQuotePrint::Input quotation()
{
    PartQuotePrint::Input in;
    in.customer = Customer;
    in.productCode = Code;
    in.productName = QStringLiteral("液压阀体");
    in.orderNo = QStringLiteral("DD-2024-118");
    in.quotationNo = QStringLiteral("BJ-2024-0057");
    in.documentNo = QStringLiteral("20240310000009");
    in.remarks = QStringLiteral("交货期：合同签订后25天；价格含运费，不含安装调试。");
    in.materialFloat = QStringLiteral("0");
    in.processingFloat = QStringLiteral("0");
    in.packaging = QStringLiteral("50");
    in.transport = QStringLiteral("30");
    in.design = QStringLiteral("0");
    in.tooling = QStringLiteral("20");
    in.feeRate = QStringLiteral("6");
    in.profitRate = QStringLiteral("12");
    in.taxRate = QStringLiteral("13");
    in.purchasedMarkUp = QStringLiteral("8");
    in.outsourced = QStringLiteral("0");
    in.auxiliary = QStringLiteral("25.5");
    in.labour = QStringLiteral("12.75");
    in.power = QStringLiteral("0");
    in.machine = QStringLiteral("0");
    return in;
}

}
