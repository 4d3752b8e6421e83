// The part-level road as the office walks it: the quotation list rolls a product's parts up
// and opens the quotation window, which prices it, keeps a saved copy and stores the header
// when it closes; the history window reopens the saved copy unchanged.
#include "app/helpers/tlistgrid.h"
#include "core/quotation/partquote.h"
#include "core/data/session.h"
#include "core/data/tglobal.h"
#include "quotation/tformbjhzb.h"
#include "quotation/tformlsbjcx.h"
#include "quotation/tformscbjgl.h"
#include "testenv.h"
#include "twopartproduct.h"
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace TwoPartProduct;

namespace {
QString text(QWidget *w, const char *name) { return child<QLineEdit>(w, name)->text(); }
bool loaded(QWidget *w)
{
    return QTest::qWaitFor([w] { return !child<QTimer>(w, "Timer1")->isActive(); }, 5000);
}
}

class TestPartLevelRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void rollUpPriceSaveAndReopen();
};

void TestPartLevelRoad::rollUpPriceSaveAndReopen()
{
    Session::reset();
    TestEnv env;
    env.ui.fixedNow = Now;
    QSqlDatabase db = env.server();
    fixture(db);
    Global->s_ll = QStringLiteral("10");
    Global->s_gll = QStringLiteral("5");

    // The header of 安装支架 gives packaging 120, tax 13 %, fee 5 %, profit 10 %; no mark-ups.
    // Parts, priced on all costs at outside prices:
    //   LJ-07 (2 off): D = 27.82 + 57.6 + 8.5 + 6.25 - 1.35 = 98.82; fee 4.94, profit 9.88,
    //     tax (98.82 + 4.94 + 9.88) x 13 % = 14.7732, unit 128.413, total 256.826
    //   LJ-08 (1 off): D = 10.92 + 18 + 0 + 3.2 - 0.4 = 31.72; fee 1.59, profit 3.17,
    //     tax 36.48 x 13 % = 4.7424, unit 41.222, total 41.222
    //   total row hjje 256.826 + 41.222 = 298.048
    // Grand total: 298.048 + packaging 120 + purchased parts 34 + 5.6 = 457.648.
    QString freshTotal;
    env.ui.dialogs << [&](QDialog *dlg) {
        auto *w = qobject_cast<TFormscbjgl *>(dlg);
        if (!w || !loaded(w))
            return int(QDialog::Rejected);
        freshTotal = text(w, "ehj");
        QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);   // keep a copy
        QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton);   // "退出"
        return int(QDialog::Rejected);
    };
    TFormbjhzb list;
    list.show();
    auto *grid = child<TListGrid>(&list, "dbgrid1");
    QCOMPARE(grid->value(0, "cpbh").toString(), Bracket);
    grid->setCurrentRowIndex(0);
    child<QRadioButton>(&list, "rb3")->setChecked(true);
    child<QRadioButton>(&list, "rb5")->setChecked(true);
    child<QRadioButton>(&list, "rb7")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&list, "BitBtn2"), Qt::LeftButton);

    QCOMPARE(freshTotal, QStringLiteral("457.648"));
    QVERIFY2(env.ui.texts().contains(QStringLiteral("保存成功！")), qPrintable(env.ui.texts().join('\n')));
    QCOMPARE(
        TestEnv::scalar(db, "SELECT hjje FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = ?", {Bracket, PartQuote::TotalRow}).toDouble(),
        298.048);
    // the close stored the header: one row, the grand total and the total row's fee and profit
    // (on the sums: D = 66.56 + 133.2 + 17 + 15.7 - 3.1 = 229.36, fee 11.47, profit 22.94)
    QCOMPARE(TestEnv::scalar(db, "SELECT COUNT(*) FROM g_cpbjhzb WHERE cpbh = ?", {Bracket}).toInt(), 1);
    const QSqlRecord h =
        TestEnv::record(db, "SELECT hjje, glje, llje, bzje, swll FROM g_cpbjhzb WHERE cpbh = ?", {Bracket});
    QCOMPARE((QList<double>{h.value(0).toDouble(), h.value(1).toDouble(), h.value(2).toDouble(), h.value(3).toDouble(),
                            h.value(4).toDouble()}),
             (QList<double>{457.648, 11.47, 22.94, 120, 13}));
    QCOMPARE(grid->value(0, "hjje").toDouble(), 457.648);   // the list shows the new header

    // the history reopens the saved copy as it was: nothing computed, no header written
    QString viewedTotal;
    bool viewedHistory = false;
    int viewedRows = 0;
    env.ui.dialogs << [&](QDialog *dlg) {
        auto *history = qobject_cast<TFormlsbjcx *>(dlg);
        if (!history)
            return int(QDialog::Rejected);
        child<TListGrid>(history, "dbgrid1")->setCurrentRowIndex(0);
        QTest::mouseClick(child<QPushButton>(history, "BitBtn3"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    env.ui.dialogs << [&](QDialog *dlg) {
        auto *w = qobject_cast<TFormscbjgl *>(dlg);
        if (!w || !loaded(w))
            return int(QDialog::Rejected);
        viewedHistory = w->isHistoryView();
        viewedTotal = text(w, "ehj");
        viewedRows = child<TListGrid>(w, "DBGrid1")->rowCount();
        QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    TestEnv::exec(db, "UPDATE g_cpbjhzb SET hjje = 15800.25 WHERE cpbh = ?", {Bracket});
    QTest::mouseClick(child<QPushButton>(&list, "BitBtn3"), Qt::LeftButton);
    QCOMPARE(viewedTotal, QStringLiteral("457.648"));
    QCOMPARE(viewedRows, 6);   // two part rows, three material rows, the total row
    QVERIFY(viewedHistory);
    QCOMPARE(TestEnv::scalar(db, "SELECT hjje FROM g_cpbjhzb WHERE cpbh = ?", {Bracket}).toDouble(), 15800.25);
    QVERIFY2(env.ui.unexpected.isEmpty(), qPrintable(env.ui.unexpected.join('\n')));
}

QTEST_MAIN(TestPartLevelRoad)
#include "test_db_partlevelroad.moc"
