// What every window shares from the start, on a desktop whose language is not Chinese:
// Qt's own buttons in Chinese and the program's own icon.
#include "program/programmain.h"
#include "program/tformmain.h"
#include "testenv.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Relies on main() having set the environment and run SetUpApplication before any slot starts.
class TestProgramLook : public QObject
{
    Q_OBJECT
private slots:
    void qtButtonsSpeakChinese()
    {
        QVERIFY(qgetenv("LANG") == "C");
        QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"), QStringLiteral("数据库操作失败"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        box.setDetailedText(QStringLiteral("详细信息：\nconnection refused"));
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        // the details button
        QStringList texts;
        // The details button is added by setDetailedText and has no standard button id, so it is
        // found by going through the texts of all the buttons.
        for (QAbstractButton *b : box.findChildren<QAbstractButton *>())
            texts << b->text();
        QVERIFY2(!texts.join(QLatin1Char('|')).contains(QStringLiteral("Details")), qPrintable(texts.join('|')));
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Close);
        QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
    }

    void everyWindowShowsTheProgramIcon()
    {
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // QIcon does not enlarge a pixmap, so getting the full size shows that the icon has an
        // image of at least 32 pixels.
        QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
        TestEnv env;
        TFormmain m;
        // Equal cache keys mean the very same icon, not just one that looks alike.
        QCOMPARE(m.windowIcon().cacheKey(), icon.cacheKey());
        QDialog d(&m);
        QCOMPARE(d.windowIcon().cacheKey(), icon.cacheKey());
        QMessageBox box;
        QCOMPARE(box.windowIcon().cacheKey(), icon.cacheKey());
    }
};

// Written out instead of QTEST_MAIN because the environment must be set before QApplication reads
// the locale, and the application set up before the tests create windows.
int main(int argc, char **argv)
{
    // a desktop in English (or none at all): the program is Chinese all the same
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    qputenv("LANGUAGE", "");
    QApplication app(argc, argv);
    // Missing translations only give a warning here; the button texts then fail in their own test.
    if (!SetUpApplication(app))
        qWarning("Qt's Chinese translations are not installed (qt6-translations-l10n)");
    TestProgramLook t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_programlook.moc"
