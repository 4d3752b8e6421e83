// "相似产品工艺拷贝", the copy's button in the cost window's parts panel.
#include "tests/core/costing/partcopydesk.h"
#include "costing/tformgygl2.h"
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace TwoPartProduct;

class TestDbPartCopyButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void button();
};

// "相似产品工艺拷贝" in the hidden parts panel: the dialog, its refusals, the copy, the messages.
void TestDbPartCopyButton::button()
{
    CopyDesk d;
    TFormgygl2 w;
    w.show();
    const auto choose = [&d](const QString &source, const QString &target) {
        d.env.ui.dialogs << [source, target](QDialog *dlg) {
            child<QLineEdit>(dlg, "Edit1")->setText(source);
            child<QLineEdit>(dlg, "Edit2")->setText(target);
            child<QLineEdit>(dlg, "Edit3")->setText(QStringLiteral("电机壳体"));
            child<QLineEdit>(dlg, "Edit4")->setText(QStringLiteral("南方模具"));
            return int(QDialog::Accepted);
        };
    };
    auto *button = child<QPushButton>(&w, "BitBtn12");
    choose(QString(), Housing);
    button->click();
    QCOMPARE(d.env.ui.lastText(), QString("产品编号不能为空！"));
    choose(Bracket, Bracket);
    button->click();
    QCOMPARE(d.env.ui.lastText(), QString("二个产品编号不能相同！"));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyljxxb WHERE cpbh = ?", {Housing}), 0);
    // cancelled: nothing happens
    d.env.ui.dialogs << [](QDialog *) { return int(QDialog::Rejected); };
    d.env.ui.shown.clear();
    button->click();
    QVERIFY(d.env.ui.shown.isEmpty());

    choose(Bracket, Housing);
    // while it runs, the window neither closes nor starts a second copy
    bool closed = true;
    QTimer::singleShot(0, &w, [&] {
        closed = w.close();
        button->click();
    });
    button->click();
    QVERIFY(!closed && w.isVisible());
    QCOMPARE(d.env.ui.lastText(), QString("复制成功！"));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyljxxb WHERE cpbh = ?", {Housing}), 2);
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyclxxb WHERE cpbh = ?", {Housing}), 3);
    QCOMPARE(child<QProgressBar>(&w, "pgg1")->value(), 0);

    // a failed copy says so in our words and changes nothing
    QVERIFY(TestEnv::exec(d.db, "DROP TABLE g_wgjmxb"));
    choose(Bracket, Housing);
    button->click();
    QVERIFY(d.env.ui.lastText().startsWith("复制失败"));
    QCOMPARE(d.count("SELECT COUNT(*) FROM g_gyclxxb WHERE cpbh = ?", {Housing}), 3);
    QVERIFY(d.env.ui.unexpected.isEmpty());
}

QTEST_MAIN(TestDbPartCopyButton)
#include "test_db_partcopybutton.moc"
