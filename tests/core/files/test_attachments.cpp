/*
 * Checks how a chosen file is copied into the program folder and which paths count as such copies.
 * copyInto() files under a dated folder and puts a time stamp before the file name, copyBeside()
 * files under a product code, and isStored() judges a path afterwards. A refused copy gives an
 * empty path and a message in DbError. init() gives each test an empty program folder, while the
 * scratch folder around it lasts for the whole run, so the tests share what lies there.
 */
#include "core/data/apppaths.h"
#include "core/files/attachments.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// QVERIFY returns only from this helper: if the file cannot be opened the failure is recorded, but
// the calling test goes on. Opening for writing empties an existing file, so a second call
// replaces the bytes.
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
    // Runs before each test function and each of its data rows. Links left in the program folder
    // go with it: removeRecursively() deletes a link itself, not what it points to.
    void init()
    {
        m_program = m_dir.path() + QStringLiteral("/program");
        QDir(m_program).removeRecursively();
        QVERIFY(QDir().mkpath(m_program));
        AppPaths::setProgramFolder(m_program);
    }
    void cleanupTestCase() { AppPaths::setProgramFolder(QString()); }

    void safeNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Bracket 支架"
                               << "Bracket 支架";
        QTest::newRow("one dot kept") << "M8.8"
                                      << "M8.8";
        // The two dots become one underscore and the slash another, so nothing is left that climbs
        // to a parent folder.
        QTest::newRow("parent") << "../x"
                                << "__x";
        QTest::newRow("dots inside") << "a...b"
                                     << "a_b";
        QTest::newRow("leading dot") << ".hidden"
                                     << "hidden";
        QTest::newRow("separators") << "a/b\\c"
                                    << "a_b_c";
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc") + QChar(0) + QChar(0x7f) << "a_b_c__";
        QTest::newRow("only dots") << "."
                                   << "";
        // "drawing", U+202E, "gpj.exe" reads as "drawingexe.jpg"
        QTest::newRow("right-to-left override") << QStringLiteral("drawing\u202Egpj.exe") << "drawinggpj.exe";
        // Direction marks are dropped with nothing in their place, unlike tabs, line breaks and
        // other control characters, which each leave an underscore.
        QTest::newRow("bidi marks and isolates")
            << QStringLiteral("\u200F\u2067part\u2069\u200E\u202A.dwg\u202C\u061C") << "part.dwg";
        QTest::newRow("trailing blanks") << QStringLiteral("part.dwg  \u3000") << "part.dwg";
        QTest::newRow("blanks inside kept") << "侧板 B 版.dwg "
                                            << "侧板 B 版.dwg";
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
        QCOMPARE(folder, QStringLiteral("202403_30001_Bracket"));
        DbError error;
        // The stored name is the time to the second followed by the source's file name; the folder
        // has only year and month, then code and name.
        const QString stored = Attachments::copyInto(source, folder, at, &error);
        QVERIFY2(!stored.isEmpty(), qPrintable(error.message()));
        QCOMPARE(stored, QDir::cleanPath(m_program) + QStringLiteral("/202403_30001_Bracket/20240315093005drawing.dwg"));
        QCOMPARE(readFile(stored), QByteArray("DWG AC1032 first"));

        // the same name again replaces the copy
        writeFile(source, "DWG AC1032 second");
        QCOMPARE(Attachments::copyInto(source, folder, at, &error), stored);
        QCOMPARE(readFile(stored), QByteArray("DWG AC1032 second"));
    }

    // Hostile codes and names stay one folder inside the program folder.
    void hostileNamesStayInside()
    {
        const QString source = m_dir.path() + QStringLiteral("/..photo.jpg");
        writeFile(source, "JFIF");
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        DbError error;
        // In the code, each ".." and each slash gives one underscore, four in all, and the joining
        // one before them makes five. The name "../x" adds its two to the next joining one, hence
        // three before the x.
        const QString stored = Attachments::copyInto(
            source, Attachments::datedFolder(at.date(), QStringLiteral("../../etc"), QStringLiteral("../x")), at, &error);
        QVERIFY2(!stored.isEmpty(), qPrintable(error.message()));
        QCOMPARE(stored, QDir::cleanPath(m_program) + QStringLiteral("/202403_____etc___x/20240315093005_photo.jpg"));
        QCOMPARE(QDir(m_program).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("202403_____etc___x")});
        // Needs a scratch folder without other folders in it. folderSwappedForALink() makes one
        // named "outside", so it has to stay declared after this test: QtTest runs the slots in
        // order of declaration.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("program")});
    }

    // Only copies in attachment and drawing folders count as stored: never the program's own
    // files (the databases in dat), nor a path that leaves through ".." or a link.
    void storedCopiesOnly()
    {
        const QString program = QDir::cleanPath(m_program);
        QVERIFY(QDir().mkpath(program + QStringLiteral("/dat")) && QDir().mkpath(program + QStringLiteral("/30001")));
        const QString database = program + QStringLiteral("/dat/wexogydb.db");
        writeFile(database, "SQLite format 3");
        writeFile(program + QStringLiteral("/wexogy.ini"), "[conn]");
        const QString drawing = program + QStringLiteral("/30001/part.dwg");
        writeFile(drawing, "DWG");
        // 30002 leads to the databases' folder, link.dwg to the database itself and 30003 to the
        // scratch folder. The first two end inside the program folder, so checking only that a
        // resolved path lies in there would not refuse them.
        QVERIFY(QFile::link(program + QStringLiteral("/dat"), program + QStringLiteral("/30002")));
        QVERIFY(QFile::link(database, program + QStringLiteral("/30001/link.dwg")));
        QVERIFY(QFile::link(m_dir.path(), program + QStringLiteral("/30003")));
        writeFile(m_dir.path() + QStringLiteral("/outside.dwg"), "DWG");

        QVERIFY(Attachments::isStored(drawing));
        QVERIFY(Attachments::isStored(QDir::toNativeSeparators(drawing)));
        // 30001/../dat/wexogydb.db begins with a drawing folder but ends in dat, so its first part
        // alone decides nothing. The folder 30001 itself and a missing file are refused too: only
        // an existing file counts.
        for (const QString &relative :
             {QStringLiteral("dat/wexogydb.db"), QStringLiteral("DAT/../dat/wexogydb.db"),
              QStringLiteral("30001/../dat/wexogydb.db"), QStringLiteral("wexogy.ini"),
              QStringLiteral("30002/wexogydb.db"), QStringLiteral("30001/link.dwg"),
              QStringLiteral("30003/outside.dwg"), QStringLiteral("30001"), QStringLiteral("30001/missing.dwg")})
            QVERIFY2(!Attachments::isStored(program + QLatin1Char('/') + relative), qPrintable(relative));
        QVERIFY(!Attachments::isStored(QString()));

        // a product coded "dat" (or "Dat") files into a folder of its own
        const QString source = m_dir.path() + QStringLiteral("/wexogydb.db");
        writeFile(source, "not the database");
        DbError error;
        // The reserved name is matched in either case and with a blank after it; the underscore
        // put in front keeps the copy out of the databases' folder.
        for (const QString &code : {QStringLiteral("dat"), QStringLiteral("Dat"), QStringLiteral("dat ")}) {
            const QString stored = QDir::fromNativeSeparators(Attachments::copyBeside(source, code, &error));
            QVERIFY2(!stored.isEmpty(), qPrintable(error.message()));
            QVERIFY2(stored.startsWith(program + QStringLiteral("/_")), qPrintable(stored));
            QVERIFY(Attachments::isStored(stored));
        }
        QCOMPARE(Attachments::folderPath(QStringLiteral("backup")), program + QStringLiteral("/_backup"));
        QCOMPARE(readFile(database), QByteArray("SQLite format 3"));

        // a drawings folder that is a link to another place stores nothing there
        QVERIFY(Attachments::copyBeside(source, QStringLiteral("30002"), &error).isEmpty());
        QVERIFY(Attachments::copyBeside(source, QStringLiteral("30003"), &error).isEmpty());
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        QVERIFY(QFile::link(program + QStringLiteral("/dat"), program + QStringLiteral("/202403_30004_x")));
        QVERIFY(Attachments::copyInto(source, QStringLiteral("202403_30004_x"), at, &error).isEmpty());
        QCOMPARE(QDir(program + QStringLiteral("/dat")).entryList(QDir::Files), QStringList{"wexogydb.db"});
        // Had a copy followed 30003, it would have landed here; the pattern also catches a second
        // file with a number added to the name.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("wexogydb*")}, QDir::Files), QStringList{"wexogydb.db"});
    }

    // The drawings folder is swapped for a link to an outside folder after the copy opened
    // it and before the file is written: nothing lands outside, and the copy is refused in
    // our words rather than stored under a path that now leads there.
    void folderSwappedForALink_data()
    {
        QTest::addColumn<bool>("beside");   // the drawings' copy, else the dated attachment copy
        QTest::newRow("drawing") << true;
        QTest::newRow("attachment") << false;
    }
    void folderSwappedForALink()
    {
        QFETCH(bool, beside);
        const QString program = QDir::cleanPath(m_program);
        const QString outside = m_dir.path() + QStringLiteral("/outside");
        // init() clears only the program folder, so what the previous data row left here has to be
        // removed by hand.
        QVERIFY(QDir(outside).removeRecursively() && QDir().mkpath(outside));
        const QString source = m_dir.path() + QStringLiteral("/底板.dwg");
        writeFile(source, "DWG AC1032 base plate");
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        const QString folder = beside ? QStringLiteral("30001") : QStringLiteral("202403_30001_Bracket");
        // The dated copy is made one second later than the first, since the same second would give
        // both the same name and a file left behind could not be told from the first copy.
        auto copy = [&](DbError *error) {
            return beside ? Attachments::copyBeside(source, folder, error)
                          : Attachments::copyInto(source, folder, at.addSecs(1), error);
        };
        DbError error;
        const QString first = beside ? Attachments::copyBeside(source, folder, &error)
                                     : Attachments::copyInto(source, folder, at, &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error.message()));

        bool swapped = false;
        // The hook runs within the copy. It renames first because the link needs the folder's name
        // to be free, and does nothing more once the swap has succeeded.
        Attachments::setBeforeCreateHook([&] {
            if (swapped)
                return;
            swapped = QDir(program).rename(folder, folder + QStringLiteral(".moved"))
                      && QFile::link(outside, program + QLatin1Char('/') + folder);
        });
        error = {};
        const QString second = copy(&error);
        // The hook refers to local variables and QVERIFY returns at the first failure, so it is
        // taken out before any check can leave the function.
        Attachments::setBeforeCreateHook({});
        // Shows that the swap took place; otherwise the refusal below could have another cause.
        QVERIFY(swapped);
        QVERIFY2(second.isEmpty(), qPrintable(second));
        QVERIFY2(error.message().contains(QStringLiteral("被替换")), qPrintable(error.message()));
        QVERIFY(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        // and nothing half-made is left in the folder that was opened
        QCOMPARE(QDir(program + QLatin1Char('/') + folder + QStringLiteral(".moved")).entryList(QDir::Files),
                 QStringList{QFileInfo(first).fileName()});

        // a link planted before the copy starts is refused as the folder's name
        error = {};
        // The link made by the hook still stands under the folder's name, so this call meets it at
        // the start.
        QVERIFY(copy(&error).isEmpty());
        QVERIFY2(error.message().contains(folder), qPrintable(error.message()));
        QVERIFY(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    // A name longer than the file system takes (255 bytes) is refused with a message that
    // says so: the dated copy's name, the second copy's "(2)" name, a product code's folder.
    void namesTooLong()
    {
        // 83 characters of three bytes and ".dwg": 253 bytes, the longest a source can have
        const QString longName = QString(83, QChar(0x56FE)) + QStringLiteral(".dwg");
        QCOMPARE(longName.toUtf8().size(), 253);
        const QString source = m_dir.path() + QLatin1Char('/') + longName;
        writeFile(source, "DWG AC1032");
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        DbError error;
        // The time stamp adds 14 bytes to the 253, which gives the 267 named in the message.
        QVERIFY(Attachments::copyInto(source, QStringLiteral("202403_30001_Bracket"), at, &error).isEmpty());
        QVERIFY2(error.message().startsWith(QStringLiteral("文件名太长"))
                     && error.message().contains(QStringLiteral("267 字节"))
                     && error.message().contains(QStringLiteral("255")),
                 qPrintable(error.message()));

        error = {};
        const QString first = Attachments::copyBeside(source, QStringLiteral("30001"), &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error.message()));
        // The first copy keeps its 253-byte name and fits; "(2)" adds three bytes and makes 256,
        // one over the limit.
        QVERIFY(Attachments::copyBeside(source, QStringLiteral("30001"), &error).isEmpty());
        QVERIFY2(error.message().startsWith(QStringLiteral("文件名太长"))
                     && error.message().contains(QStringLiteral("(2).dwg")),
                 qPrintable(error.message()));

        const QString shortSource = m_dir.path() + QStringLiteral("/part.dwg");
        writeFile(shortSource, "DWG");
        error = {};
        QVERIFY(Attachments::copyBeside(shortSource, QString(90, QChar(0x4EA7)), &error).isEmpty());
        QVERIFY2(error.message().startsWith(QStringLiteral("文件夹名太长"))
                     && error.message().contains(QStringLiteral("270 字节")),
                 qPrintable(error.message()));
        // The refused calls leave no folder behind, neither the dated one nor the one for the long
        // code.
        QCOMPARE(QDir(m_program).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("30001")});
    }

    // Nothing copied, nothing to store: a missing file, a folder that cannot be made.
    void failuresAreSaid()
    {
        const QDateTime at(QDate(2024, 3, 15), QTime(9, 30, 5));
        DbError error;
        QVERIFY(Attachments::copyInto(m_dir.path() + QStringLiteral("/missing.dwg"), QStringLiteral("202403_1_a"), at, &error)
                    .isEmpty());
        QVERIFY(error.message().contains(QStringLiteral("missing.dwg")));

        const QString source = m_dir.path() + QStringLiteral("/part.step");
        writeFile(source, "ISO-10303-21;");
        // Relies on the failed copy above having made no folder of this name, or the file could
        // not be opened for writing.
        writeFile(m_program + QStringLiteral("/202403_1_a"), "a file where the folder should be");
        error = {};
        QVERIFY(Attachments::copyInto(source, QStringLiteral("202403_1_a"), at, &error).isEmpty());
        QVERIFY(error.message().contains(QStringLiteral("202403_1_a")));
    }
};

QTEST_MAIN(TestAttachments)
#include "test_attachments.moc"
