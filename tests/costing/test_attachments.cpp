/*
 * Checks how typed names are made fit for file names and how a source file is copied into a dated
 * folder below the program folder. Every test works in a scratch folder: init empties the program
 * folder there and points AppPaths at it, and the tests then read the copies back from disk. The
 * paths expected are spelled out in full, because the folder and file names are built from a date,
 * a code and a name that each pass through the same cleaning.
 */
#include "core/apppaths.h"
#include "core/attachments.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Opening for writing empties an existing file, so a second call replaces the source's content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// Attached files are copied beside the program under names built from typed codes and names.
class TestAttachments : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_program;   // the program folder, inside the scratch folder

private slots:
    // Runs before every test function and every data row. The folder is removed first, so the
    // listing of subfolders in one test cannot show what another left behind.
    void init()
    {
        m_program = m_dir.path() + QStringLiteral("/program");
        QDir(m_program).removeRecursively();
        QVERIFY(QDir().mkpath(m_program));
        AppPaths::setProgramFolder(m_program);
    }
    // The program folder is a static setting that outlives this object, so it is set back before
    // the scratch folder goes.
    void cleanupTestCase() { AppPaths::setProgramFolder(QString()); }

    void safeNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Bracket 支架" << "Bracket 支架";
        QTest::newRow("one dot kept") << "M8.8" << "M8.8";
        // A run of dots becomes one underscore and the slash another, which gives two before the
        // x.
        QTest::newRow("parent") << "../x" << "__x";
        QTest::newRow("dots inside") << "a...b" << "a_b";
        // A single leading dot is dropped, not replaced.
        QTest::newRow("leading dot") << ".hidden" << "hidden";
        QTest::newRow("separators") << "a/b\\c" << "a_b_c";
        // The zero character is added as a QChar, since a C string would end at it. Tab, newline,
        // zero and 0x7f each become one underscore, four in all.
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc") + QChar(0) + QChar(0x7f) << "a_b_c__";
        // The result can be empty, so a caller has to cope with a name of which nothing is left.
        QTest::newRow("only dots") << "." << "";
    }
    void safeNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, safe);
        QCOMPARE(Attachments::safeName(typed), safe);
    }

    // drawing.dwg attached on 2024-03-15 09:30:05 to product 30001 "Bracket"
    void copiedIntoItsFolder()
    {
        const QString source = m_dir.path() + QStringLiteral("/drawing.dwg");
        writeFile(source, "DWG AC1032 first");
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        const QString folder = Attachments::datedFolder(at.date(), QStringLiteral("30001"), QStringLiteral("Bracket"));
        // The folder carries year and month only, so attachments of one product from the same
        // month share it.
        QCOMPARE(folder, QStringLiteral("202403_30001_Bracket"));
        QString error;
        const QString stored = Attachments::copyInto(source, folder, at, &error);
        QVERIFY2(!stored.isEmpty(), qPrintable(error));
        // The file name starts with the full time, 2024-03-15 09:30:05 as 20240315093005, followed
        // directly by the source's own name.
        QCOMPARE(stored, QDir::cleanPath(m_program) + QStringLiteral("/202403_30001_Bracket/20240315093005drawing.dwg"));
        QCOMPARE(readFile(stored), QByteArray("DWG AC1032 first"));

        // the same name again replaces the copy
        writeFile(source, "DWG AC1032 second");
        // The same time and name give the same path, and QFile::copy does not overwrite, so the
        // old copy has to make way first.
        QCOMPARE(Attachments::copyInto(source, folder, at, &error), stored);
        QCOMPARE(readFile(stored), QByteArray("DWG AC1032 second"));
    }

    // Hostile codes and names stay one folder inside the program folder.
    void hostileNamesStayInside()
    {
        const QString source = m_dir.path() + QStringLiteral("/..photo.jpg");
        writeFile(source, "JFIF");
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        QString error;
        const QString stored = Attachments::copyInto(
            source, Attachments::datedFolder(at.date(), QStringLiteral("../../etc"), QStringLiteral("../x")), at, &error);
        QVERIFY2(!stored.isEmpty(), qPrintable(error));
        // The code ../../etc turns into ____etc and the name ../x into __x. With the joining
        // underscores that makes five before etc and three before x.
        QCOMPARE(stored, QDir::cleanPath(m_program) + QStringLiteral("/202403_____etc___x/20240315093005_photo.jpg"));
        QCOMPARE(QDir(m_program).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("202403_____etc___x")});
        // The scratch folder still holds only the program folder, so nothing was created one level
        // up.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("program")});
    }

    // Nothing copied, nothing to store: a missing file, a folder that cannot be made.
    void failuresAreSaid()
    {
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        QString error;
        QVERIFY(Attachments::copyInto(m_dir.path() + QStringLiteral("/missing.dwg"), QStringLiteral("202403_1_a"), at, &error)
                    .isEmpty());
        QVERIFY(error.contains(QStringLiteral("missing.dwg")));

        const QString source = m_dir.path() + QStringLiteral("/part.step");
        writeFile(source, "ISO-10303-21;");
        // A plain file takes the folder's name, so the folder cannot be made.
        writeFile(m_program + QStringLiteral("/202403_1_a"), "a file where the folder should be");
        // Cleared so that the text checked next cannot be left over from the first failure.
        error.clear();
        QVERIFY(Attachments::copyInto(source, QStringLiteral("202403_1_a"), at, &error).isEmpty());
        QVERIFY(error.contains(QStringLiteral("202403_1_a")));
    }
};

QTEST_MAIN(TestAttachments)
#include "test_attachments.moc"
