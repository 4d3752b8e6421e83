/*
 * Checks how TGlobal finds, reads and writes its settings file, and the connection file beside it.
 * Each test that touches files works in its own temporary directory, declared before the TGlobal
 * so that it outlives it. The TGlobal loads in its constructor and saves when destroyed, so tests
 * that inspect the written file put it in an inner block and read the file after that block ends.
 */
#include "core/inifile.h"
#include "core/tglobal.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
// Opened without text mode, so the line ends given by a test reach the disk unchanged.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
}

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // A trailing slash on the folder must not lead to a double slash in the path.
    void iniPathFromProgramName()
    {
        QCOMPARE(TGlobal::iniPathFor(QStringLiteral("/opt/qm"), QStringLiteral("Q")), QStringLiteral("/opt/qm/Q.ini"));
        QCOMPARE(TGlobal::iniPathFor(QStringLiteral("/opt/qm/"), QStringLiteral("qmanager")),
                 QStringLiteral("/opt/qm/qmanager.ini"));
    }

    void firstStartWritesEveryWrittenKey()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        {
            // The closing brace of this block destroys g, and that is what writes the file read
            // below.
            TGlobal g(ini);
            QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
            QCOMPARE(g.s_hl, QStringLiteral("6.5"));
            QCOMPARE(g.strljzlbz, QStringLiteral("打印总重"));
            QVERIFY(!QFile::exists(ini));   // nothing written before a save
        }
        const QString text = readAll(ini);
        QVERIFY(text.startsWith(QStringLiteral("[Judge]")));
        IniFile f;
        QVERIFY(f.load(ini));
        // Starts below any valid position, so the first key passes wherever it is. A key missing
        // from the text gives -1 and fails the same comparison.
        int lastPos = -1;
        for (const TGlobal::Key &k : TGlobal::keys()) {
            bool found = false;
            const QString v = f.value(QStringLiteral("Judge"), QLatin1String(k.name), QString(), &found);
            // found tells a missing key from one with an empty value. Keys not marked as written
            // must be absent from a fresh file.
            QCOMPARE(found, k.written);
            if (!k.written)
                continue;
            QCOMPARE(v, k.def);
            // written in table order
            const int pos = text.indexOf(QLatin1String(k.name) + QLatin1Char('='));
            QVERIFY2(pos > lastPos, k.name);
            lastPos = pos;
        }
        // The cast matches the unsigned type of size(), as QCOMPARE wants both sides alike. Adding
        // or removing a setting means changing this number.
        QCOMPARE(TGlobal::keys().size(), size_t(35));
    }

    void lowerCaseSectionWrittenBackInPlace()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        // The section name is in lower case, and strjfz2 is a key that is read but not added by a
        // save. Both must come through the save as they stand.
        writeFile(ini, "[judge]\r\nserver_name=10.0.0.5\r\nstrjfz2=7\r\n\r\n[other]\r\nx=1\r\n");
        {
            TGlobal g(ini);
            QCOMPARE(g.server_name, QStringLiteral("10.0.0.5"));
            QCOMPARE(g.strjfz2, QStringLiteral("7"));
            g.server_name = QStringLiteral("srv");
            QVERIFY(g.SaveSettings());
        }
        const QString text = readAll(ini);
        QCOMPARE(text.count(QStringLiteral("[judge]"), Qt::CaseInsensitive), 1);
        QVERIFY(text.startsWith(QStringLiteral("[judge]")));
        QVERIFY(text.contains(QStringLiteral("server_name=srv")));
        QVERIFY(text.contains(QStringLiteral("strjfz2=7")));          // survives, unwritten
        QVERIFY(!text.contains(QStringLiteral("strjfz3")));           // missing stays missing
        QVERIFY(text.contains(QStringLiteral("[other]\r\nx=1")));     // other sections kept
        // the written keys went into the judge section, before [other]
        QVERIFY(text.indexOf(QStringLiteral("s_hl=")) < text.indexOf(QStringLiteral("[other]")));
    }

    void printWeightReadUnderItsOwnKey()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        writeFile(ini, QStringLiteral("[Judge]\nstrljzlbz=打印单重\nstrdxnr=生日快乐\n").toUtf8());
        TGlobal g(ini);
        QCOMPARE(g.strljzlbz, QStringLiteral("打印单重"));
        QCOMPARE(g.strdxnr, QStringLiteral("生日快乐"));
        // Saving goes to IniPath, so it is cleared before g is destroyed.
        g.IniPath.clear();
    }

    void emptyValueIsNotTheDefault()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        writeFile(ini, "[Judge]\ns_hl=\n");
        TGlobal g(ini);
        // The key is present with nothing after the equals sign and stays empty, while s_llz is
        // absent and takes its default of 20.
        QCOMPARE(g.s_hl, QString());
        QCOMPARE(g.s_llz, QStringLiteral("20"));
        g.IniPath.clear();
    }

    void oldAnsiFileIsRead()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        // The name is written as GB18030 bytes, which do not read as UTF-8, so the loader has to
        // recognise the older encoding.
        QStringEncoder gbk("GB18030");
        writeFile(ini, "[judge]\r\ns_gsmc=" + QByteArray(gbk.encode(QStringLiteral("华东机械厂"))) + "\r\n");
        TGlobal g(ini);
        QCOMPARE(g.s_gsmc, QStringLiteral("华东机械厂"));
        g.IniPath.clear();
    }

    void connectionSettingsStayOutOfTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        // The connection file has the settings file's base name with another ending: Q.conn beside
        // Q.ini.
        writeFile(dir.filePath(QStringLiteral("Q.conn")),
                  "[connection]\nengine=postgresql\nserver_password=s3cret-pw\nport=5433\n");
        {
            TGlobal g(ini);
            QCOMPARE(g.db_engine, QStringLiteral("postgresql"));
            QCOMPARE(g.server_password, QStringLiteral("s3cret-pw"));
            // The file names no user, so the default applies to that key alone.
            QCOMPARE(g.server_user, QStringLiteral("sa"));
            QCOMPARE(g.server_port, QStringLiteral("5433"));
        }
        // Read after the block, when the settings file has been written, to prove that the
        // password was not copied into it.
        QVERIFY(!readAll(ini).contains(QStringLiteral("s3cret")));
        // a missing connection file is created owner-only with the defaults
        QTemporaryDir dir2;
        { TGlobal g(dir2.filePath(QStringLiteral("P.ini"))); QCOMPARE(g.server_port, QStringLiteral("8829")); }
        const QString conn = dir2.filePath(QStringLiteral("P.conn"));
        QVERIFY(QFile::exists(conn));
        // Masks out the owner's bits and expects nothing to remain, so group and others can
        // neither read nor write.
        QCOMPARE(QFile::permissions(conn) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                             | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
};

QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
