/*
 * Checks that pyzjh() turns each Chinese character into the small first letter of its pinyin and
 * leaves other printable text, such as digits, capitals and full-width letters, as it stands.
 */
#include "core/data/pinyin.h"
#include <QtTest>

class TestPinyin : public QObject
{
    Q_OBJECT
private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << QStringLiteral("产品报价管理") << QStringLiteral("cpbjgl");
        QTest::newRow("mixed") << QStringLiteral("45#圆钢 Φ20-B型") << QStringLiteral("45#yg Φ20-Bx");
        QTest::newRow("customer") << QStringLiteral("上海机械厂(二分厂)") << QStringLiteral("shjxc(efc)");
        QTest::newRow("full-width kept") << QStringLiteral("铝，ＡＢ") << QStringLiteral("l，ＡＢ");
        QTest::newRow("controls dropped") << QStringLiteral("钢\t材\n") << QStringLiteral("gc");
        QTest::newRow("beyond the BMP kept") << QStringLiteral("钢😀板") << QStringLiteral("g😀b");
        // U+D83D is the first half of a surrogate pair; with no second half after it, it comes out
        // as U+FFFD, and the character that follows is still converted.
        QTest::newRow("lone surrogate replaced")
            << QString(QChar(0xd83d)) + QStringLiteral("钢") << QString(QChar(0xfffd)) + QStringLiteral("g");
        QTest::newRow("empty") << QString() << QString();
    }
    void initials()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(pyzjh(text), expected);
    }
};

QTEST_MAIN(TestPinyin)
#include "test_pinyin.moc"
