/*
 * Checks the parameters window TFormqtcs2, which edits two kinds of data: company details and
 * rates kept in the settings file, and flag/value pairs kept in the table x_fzb. The tests fill
 * the fields and press the buttons through the Window helper, then read the result back by another
 * way, from a second TGlobal built on the same file or from ValueListStore and SQL. The window
 * works on the shared pointer Global, which one test swaps for a while to imitate a restart. Error
 * cases check the message text and that no data changed.
 */
#include "app/helpers/tlistgrid.h"
#include "app/tformqtcs2.h"
#include "core/data/tglobal.h"
#include "core/system/valueliststore.h"
#include "program/tformmain.h"
#include "testenv.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
const QString Saved = QStringLiteral("保存成功！");

struct Window {
    // A plain pointer owned by this struct and deleted in its destructor, so tests using the
    // helper must not close the window themselves. The menu test closes its window and therefore
    // does without the helper.
    TFormqtcs2 *w = new TFormqtcs2;
    TListGrid *grid;
    Window()
    {
        w->show();
        grid = child<TListGrid>(w, "DBGrid1");
    }
    ~Window() { delete w; }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(w, name); }
    // hidden buttons too: what a click on them would do
    void button(const char *name) const { child<QPushButton>(w, name)->click(); }
    // Joins flag and value with a slash in grid order, so one list comparison checks content,
    // number and sorting of the rows together.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, QStringLiteral("bz")).toString() + QLatin1Char('/')
                       + grid->value(r, QStringLiteral("nr")).toString();
        return out;
    }
    void saveValue(const QString &bz, const QString &nr) const
    {
        // The combo box is editable, so this also sets a flag that is not in its list yet, as well
        // as empty or blank text.
        child<QComboBox>(w, "ComboBox1")->setCurrentText(bz);
        edit("Edit4")->setText(nr);
        button("BitBtn3");
    }
};

// The order matches Edit5 to Edit9 in the window, which lets one list serve for input, file and
// display.
QStringList companyFields(const TGlobal &g) { return {g.s_gsmc, g.s_gsdz, g.s_lxdh, g.s_czhm, g.s_lxr}; }
}

class TestDbOtherParameters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void layout()
    {
        TestEnv env;
        Window win;
        QCOMPARE(win.w->windowTitle(), QStringLiteral("Formqtcs2"));
        // isVisibleTo asks whether the group would show together with the window, so it tells a
        // group hidden on purpose from one whose window is not on screen.
        QVERIFY(!child<QGroupBox>(win.w, "GroupBox3")->isVisibleTo(win.w));   // the rates
        QVERIFY(!child<QGroupBox>(win.w, "GroupBox4")->isVisibleTo(win.w));
        QVERIFY(child<QRadioButton>(win.w, "rb1")->isChecked());
        QVERIFY(child<QGroupBox>(win.w, "GroupBox1")->isVisibleTo(win.w));
        auto *flag = child<QComboBox>(win.w, "ComboBox1");
        QVERIFY(flag->isEditable());
        QCOMPARE(flag->itemText(0), ValueListStore::StatusFlag);
        QCOMPARE(win.grid->columnCaption(0), QStringLiteral("标志"));
        QCOMPARE(win.grid->columnCaption(1), QStringLiteral("内容"));
        // no button is pressed by Enter
        for (QPushButton *b : win.w->findChildren<QPushButton *>())
            QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));
    }

    // The address in the first row contains a semicolon, a comment sign in many INI files, and
    // must come back whole. In the last row the rates "9", " " and "15.25 " are saved as 9, 5 and
    // 15.25: a blank counts as empty and takes the starting value, the others are trimmed.
    void parametersSurviveARestart_data()
    {
        QTest::addColumn<QStringList>("company");
        QTest::addColumn<QStringList>("rates");   // typed into Edit1 … Edit3
        QTest::addColumn<QStringList>("ratesSaved");
        QTest::newRow("typed") << QStringList{"上海精工机械厂", "上海市松江区九亭镇涞寅路 18号; 3号楼", "021-57631234",
                                              "021-57631235", "王建国"}
                               << QStringList{"6", "7.5", "12"} << QStringList{"6", "7.5", "12"};
        // an empty company name is stored empty; empty rates take their starting values
        QTest::newRow("empty") << QStringList{"", "", "", "", ""} << QStringList{"", "", ""}
                               << QStringList{"13", "5", "10"};
        // blanks around a text are not kept: the settings file could not give them back
        QTest::newRow("one rate empty") << QStringList{" 苏州恒达 ", "", "0512-6688", "", "李 四"}
                                        << QStringList{"9", " ", "15.25 "} << QStringList{"9", "5", "15.25"};
    }

    void parametersSurviveARestart()
    {
        QFETCH(QStringList, company);
        QFETCH(QStringList, rates);
        QFETCH(QStringList, ratesSaved);
        TestEnv env;
        const QString ini = env.path(QStringLiteral("qmanager.ini"));
        // Makes sure the window will save to the very file that is read again below; otherwise the
        // restart would prove nothing.
        QCOMPARE(env.settings->IniPath, ini);
        {
            Window win;
            QCOMPARE(win.edit("Edit5")->text(), QStringLiteral("Tarvek软件开发公司"));
            QCOMPARE(win.edit("Edit1")->text(), QStringLiteral("13"));
            const char *fields[] = {"Edit5", "Edit6", "Edit7", "Edit8", "Edit9"};
            for (int i = 0; i < 5; ++i)
                win.edit(fields[i])->setText(company.at(i));
            // Company details and rates have separate save buttons, each with its own success
            // message, so two messages have piled up after the second save.
            win.button("BitBtn6");
            QCOMPARE(env.ui.texts(), QStringList{Saved});
            win.edit("Edit1")->setText(rates.at(0));
            win.edit("Edit2")->setText(rates.at(1));
            win.edit("Edit3")->setText(rates.at(2));
            win.button("BitBtn1");
            QCOMPARE(env.ui.texts(), (QStringList{Saved, Saved}));
            // The fields themselves must show the cleaned values right after saving, not just
            // after the next start.
            QCOMPARE((QStringList{win.edit("Edit1")->text(), win.edit("Edit2")->text(), win.edit("Edit3")->text()}),
                     ratesSaved);
        }
        // the next start reads them from the file
        TGlobal next(ini);
        // The expected list is trimmed at its ends as the save does; the blank inside "李 四" stays.
        for (QString &c : company)
            c = c.trimmed();
        QCOMPARE(companyFields(next), company);
        QCOMPARE((QStringList{next.s_sl, next.s_gll, next.s_ll}), ratesSaved);
        TGlobal *keep = Global;
        // The second window takes its values from Global, so it must point to the freshly read
        // settings while that window lives. It is put back before next goes out of scope, or it
        // would point to a destroyed object.
        Global = &next;
        {
            Window win;
            QStringList shown;
            for (const char *f : {"Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
                shown << win.edit(f)->text();
            QCOMPARE(shown, company);
            QCOMPARE((QStringList{win.edit("Edit1")->text(), win.edit("Edit2")->text(), win.edit("Edit3")->text()}),
                     ratesSaved);
        }
        Global = keep;
        next.IniPath.clear();
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void unwritableSettingsFileIsReported()
    {
        TestEnv env;
        Window win;
        // Changed after the window is open, so the save alone meets a folder that does not exist
        // and cannot create the file.
        env.settings->IniPath = env.path(QStringLiteral("no/such/folder/qmanager.ini"));
        win.edit("Edit5")->setText(QStringLiteral("上海精工机械厂"));
        win.button("BitBtn6");
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
        QVERIFY(env.ui.lastText().contains(env.settings->IniPath));
        QVERIFY(!env.ui.texts().contains(Saved));
    }

    // Runs one list through refused input, saving, deleting and reloading; the expected row counts
    // build on the steps before.
    void valueLists()
    {
        TestEnv env;
        Window win;
        QCOMPARE(win.grid->rowCount(), 0);
        win.button("BitBtn4");   // nothing to delete: no question
        QVERIFY(env.ui.shown.isEmpty());

        win.saveValue(QString(), QStringLiteral("待报价"));
        win.saveValue(QStringLiteral("  "), QStringLiteral("待报价"));
        win.saveValue(QStringLiteral("状态"), QString());
        QCOMPARE(env.ui.texts(), (QStringList{QStringLiteral("标志不能为空！"), QStringLiteral("标志不能为空！"),
                                              QStringLiteral("内容不能为空！")}));
        // All three refused saves are covered by this one count, since the table started empty.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM x_fzb")).toInt(), 0);
        env.ui.clear();

        // each value once, whatever the blanks around it; listed by flag, then value
        for (const char *v : {"待报价", "已报价", " 待报价 ", "完成", "已报价"})
            win.saveValue(QStringLiteral("状态"), QString::fromUtf8(v));
        // The five saves before this leave three values, because " 待报价 " and the second 已报价 repeat
        // earlier ones. With this unit, whose flag is trimmed, that makes four rows.
        win.saveValue(QStringLiteral(" 单位 "), QStringLiteral("件"));
        QVERIFY(env.ui.shown.isEmpty());
        // A successful save empties the value field for the next entry; a failed one keeps the
        // text.
        QVERIFY(win.edit("Edit4")->text().isEmpty());
        QCOMPARE(win.rows(), (QStringList{"单位/件", "状态/完成", "状态/已报价", "状态/待报价"}));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM x_fzb")).toInt(), 4);

        // what the product editor offers: the status list alone, by value, each once
        ValueListStore store(env.server());
        QCOMPARE(store.values(ValueListStore::StatusFlag), (QStringList{"完成", "已报价", "待报价"}));
        QCOMPARE(store.values(QStringLiteral("单位")), QStringList{"件"});
        // A flag without values gives an empty list, not an error.
        QVERIFY(store.values(QStringLiteral("颜色")).isEmpty());

        // delete asks first; No keeps the row
        win.grid->setCurrentRowIndex(2);
        // Row 2, counted from 0, is 状态/已报价. Both answers are queued at once: the first click uses
        // No and keeps the row, the second uses Yes on the same row.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.button("BitBtn4");
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Question);
        QCOMPARE(env.ui.lastText(), QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(win.grid->rowCount(), 4);
        win.button("BitBtn4");
        QCOMPARE(win.rows(), (QStringList{"单位/件", "状态/完成", "状态/待报价"}));
        QCOMPARE(store.values(ValueListStore::StatusFlag), (QStringList{"完成", "待报价"}));

        // "所有记录" shows what another desk added meanwhile
        QVERIFY(store.save(QStringLiteral("状态"), QStringLiteral("在生产")));
        // The grid still holds three rows because the store wrote behind the window's back; the
        // new value appears after the reload by BitBtn5.
        QCOMPARE(win.grid->rowCount(), 3);
        win.button("BitBtn5");
        QCOMPARE(win.rows(), (QStringList{"单位/件", "状态/在生产", "状态/完成", "状态/待报价"}));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void failedValueWritesNameTheCause()
    {
        TestEnv env;
        Window win;
        win.saveValue(QStringLiteral("状态"), QStringLiteral("待报价"));
        // longer than the column: refused before the write, the field named
        win.saveValue(QStringLiteral("状态"), QString(101, QChar(0x5F85)));
        // 101 characters is one more than the limit named in the message, so this is the shortest
        // text that must be refused.
        QCOMPARE(env.ui.lastText(), QStringLiteral("保存辅助表记录失败：“内容”太长：最多100个字符，请缩短后再保存。"));
        QVERIFY(TestEnv::setReadOnly(env.server(), true));
        win.saveValue(QStringLiteral("状态"), QStringLiteral("已报价"));
        QCOMPARE(
            env.ui.lastText(),
            QStringLiteral("保存辅助表记录失败：数据库不允许写入（数据库文件只读或没有写权限），这次修改没有保存。"));
        QCOMPARE(win.edit("Edit4")->text(), QStringLiteral("已报价"));   // kept for another try
        // The question has to be answered with Yes, or the delete would stop there and not reach
        // the read-only database.
        env.ui.answers << QMessageBox::Yes;
        win.button("BitBtn4");
        QCOMPARE(env.ui.lastText(),
                 QStringLiteral("删除记录失败：数据库不允许写入（数据库文件只读或没有写权限），这次修改没有保存。"));
        QCOMPARE(env.ui.shown.last().icon, QMessageBox::Critical);
        QVERIFY(TestEnv::setReadOnly(env.server(), false));
        // Of the three saves and one delete, the first save alone took effect.
        QCOMPARE(ValueListStore(env.server()).values(ValueListStore::StatusFlag), QStringList{"待报价"});
    }

    void menuItemOpensTheWindow()
    {
        TestEnv env;
        TFormmain m;
        m.show();
        // Stopped so that the login step it would start cannot break into the test.
        m.loginTimer()->stop();
        m.menuItem(QStringLiteral("N19"))->trigger();
        TFormqtcs2 *w = TFormmain::instance<TFormqtcs2>();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        child<QPushButton>(w, "BitBtn2")->click();   // "返回" closes the frame too
        // The window is freed later from the event loop, so this polls until instance finds none.
        // The check after it makes sure no empty frame stays behind in the main window.
        QTRY_VERIFY(!TFormmain::instance<TFormqtcs2>());
        QVERIFY(m.mdiArea()->subWindowList().isEmpty());
        QVERIFY(env.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestDbOtherParameters)
#include "test_db_otherparameters.moc"
