/*
 * Tests how the settings are read from an ini file, kept in TGlobal and written back, and how
 * IniFile works out the encoding of an old or damaged file. A test puts raw bytes into a temporary
 * directory, lets a TGlobal read them, and then compares its fields or the bytes written
 * afterwards. TGlobal saves when it is destroyed, so the lifetime of the object decides when the
 * file can be looked at. The connection settings go to a file of their own beside the ini file.
 */
#include "core/data/inifile.h"
#include "core/data/tglobal.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The file is opened without text mode, so "\r\n" comes back as it is stored and the tests can
// compare line ends.
QString readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
// The bytes go out as given, with no encoding step, which lets a test write files that are not
// UTF-8. The file is closed when the function returns, before a TGlobal reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
}

// Where a test looks at the saved file, the TGlobal stands in a block of its own and is destroyed
// first. Where only the reading matters, IniPath is cleared at the end, which leaves the
// destructor no settings file to write to.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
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
            // No file exists yet, so these values are the defaults. The file read after this block
            // was written by the destructor.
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
        int lastPos = -1;
        // Goes through the table of keys and the file together: a key marked as written must be
        // there with its default, and one that is not marked must be absent.
        for (const TGlobal::Key &k : TGlobal::keys()) {
            bool found = false;
            const QString v = f.value(QStringLiteral("Judge"), QLatin1String(k.name), QString(), &found);
            QCOMPARE(found, k.written);
            if (!k.written)
                continue;
            QCOMPARE(v, k.def);
            // written in table order
            const int pos = text.indexOf(QLatin1String(k.name) + QLatin1Char('='));
            QVERIFY2(pos > lastPos, k.name);
            lastPos = pos;
        }
        // A guard against a key lost or added unnoticed; a change to the table has to change this
        // number too.
        QCOMPARE(TGlobal::keys().size(), size_t(35));
    }

    void lowerCaseSectionWrittenBackInPlace()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        // The section name is in lower case, strjfz2 is a key that is read but not written, and
        // another section follows. A save that looked for "[Judge]" with its exact case would add
        // a second section and leave the old values standing.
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
        QVERIFY(text.contains(QStringLiteral("strjfz2=7")));        // survives, unwritten
        QVERIFY(!text.contains(QStringLiteral("strjfz3")));         // missing stays missing
        QVERIFY(text.contains(QStringLiteral("[other]\r\nx=1")));   // other sections kept
        // the written keys went into the judge section, before [other]
        QVERIFY(text.indexOf(QStringLiteral("s_hl=")) < text.indexOf(QStringLiteral("[other]")));
    }

    void printWeightReadUnderItsOwnKey()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        // The value differs from the default "打印总重", so finding it in the field shows that it was
        // read. The lines end in "\n" alone, which must do as well as "\r\n".
        writeFile(ini, QStringLiteral("[Judge]\nstrljzlbz=打印单重\nstrdxnr=生日快乐\n").toUtf8());
        TGlobal g(ini);
        QCOMPARE(g.strljzlbz, QStringLiteral("打印单重"));
        QCOMPARE(g.strdxnr, QStringLiteral("生日快乐"));
        g.IniPath.clear();
    }

    void emptyValueIsNotTheDefault()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        writeFile(ini, "[Judge]\ns_hl=\n");
        TGlobal g(ini);
        // A key that is there with nothing after the sign gives an empty value, not its default
        // "6.5". The default is for a key that is missing, such as s_llz in the next line.
        QCOMPARE(g.s_hl, QString());
        QCOMPARE(g.s_llz, QStringLiteral("20"));
        g.IniPath.clear();
    }

    void oldAnsiFileIsRead()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        QStringEncoder gbk("GB18030");
        // The name is encoded at run time because the source itself is UTF-8. Its five characters
        // become ten bytes that are not valid UTF-8, which is how the old encoding can be
        // recognised.
        writeFile(ini, "[judge]\r\ns_gsmc=" + QByteArray(gbk.encode(QStringLiteral("华东机械厂"))) + "\r\n");
        TGlobal g(ini);
        QCOMPARE(g.s_gsmc, QStringLiteral("华东机械厂"));
        g.IniPath.clear();
    }

    // Each file holds the company name and one more value; what was readable must read
    // back unchanged and be written back as UTF-8, the old bytes kept as .bak whenever the
    // rewrite changes them.
    void settingsFileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("backup");

        const QString company = QStringLiteral("上海精工机械厂");
        const QString text = QStringLiteral("[Judge]\r\ns_gsmc=%1\r\ns_lxr=张工\r\n").arg(company);
        // The byte order mark is asked for explicitly, since an encoder leaves it out by default.
        auto encoded = [&text](const char *codec) {
            QStringEncoder e(codec, QStringConverter::Flag::WriteBom);
            return QByteArray(e.encode(text));
        };
        QTest::newRow("utf-8") << text.toUtf8() << company << QStringLiteral("张工") << false;
        // The mark is dropped when the file is saved, but that alone does not call for a backup.
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << company
                                        << QStringLiteral("张工") << false;
        // one stray byte in the contact: only it is replaced
        QByteArray stray = text.toUtf8();
        // The searched piece is 8 bytes long, so the stray byte lands right after "s_lxr=". A
        // continuation byte with no lead byte before it turns into one U+FFFD, and the characters
        // after it must stay whole.
        stray.insert(stray.indexOf("\r\ns_lxr=") + 8, '\xB7');
        QTest::newRow("utf-8 with a stray byte") << stray << company << QStringLiteral("\uFFFD张工") << true;
        QStringEncoder gb("GB18030");
        QTest::newRow("gb18030") << QByteArray(gb.encode(text)) << company << QStringLiteral("张工") << true;
        QTest::newRow("utf-16 le with BOM") << encoded("UTF-16LE") << company << QStringLiteral("张工") << true;
        QTest::newRow("utf-16 be with BOM") << encoded("UTF-16BE") << company << QStringLiteral("张工") << true;
        // bytes that are no text in any encoding: nothing readable, every default
        QByteArray garbage;
        // The values run from 0x80 to 0xFE: the first three are 0x80, 0xA5 and 0xCA. No ASCII byte
        // occurs, so there is no bracket, equals sign or line end from which a section or key
        // could be read.
        for (int i = 0; i < 300; ++i)
            garbage.append(char(0x80 + (i * 37) % 0x7f));
        QTest::newRow("garbage") << garbage << QStringLiteral("Tarvek软件开发公司") << QString() << true;
    }

    void settingsFileEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, company);
        QFETCH(QString, contact);
        QFETCH(bool, backup);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        writeFile(ini, bytes);
        {
            TGlobal g(ini);
            QCOMPARE(g.s_gsmc, company);
            QCOMPARE(g.s_lxr, contact);
            // Saved explicitly so that the result of the save can be checked; clearing the path
            // afterwards keeps the destructor from saving a second time.
            QVERIFY(g.SaveSettings());
            g.IniPath.clear();
        }
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QStringDecoder strict(QStringConverter::Utf8);
        // hasError() tells something only once the bytes have been decoded, and turning the result
        // into a QString is what does that. Invalid bytes would otherwise pass unnoticed as
        // U+FFFD.
        const QString back = strict.decode(written);
        QVERIFY2(!strict.hasError(), "written back as UTF-8");
        QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
        QVERIFY(written.contains(QStringLiteral("s_gsmc=%1\r\n").arg(company).toUtf8()));
        if (!contact.isEmpty())
            QVERIFY(written.contains(QStringLiteral("s_lxr=%1\r\n").arg(contact).toUtf8()));
        // None of the input files has this key, so it shows that the save fills in the defaults of
        // missing keys.
        QVERIFY(back.contains(QStringLiteral("s_hl=6.5\r\n")));
        // read again: the same values, nothing more to repair
        {
            TGlobal g(ini);
            QCOMPARE(g.s_gsmc, company);
            QCOMPARE(g.s_lxr, contact);
            g.IniPath.clear();
        }
        // Looked at after the second reading, so the backup must still hold the first bytes and
        // not a copy of the repaired file.
        const QString bak = ini + QStringLiteral(".bak");
        QCOMPARE(QFile::exists(bak), backup);
        if (backup) {
            QFile b(bak);
            QVERIFY(b.open(QIODevice::ReadOnly));
            QCOMPARE(b.readAll(), bytes);
        }
    }

    void decoderKeepsUtf8ForAFewBadBytes()
    {
        // many bad bytes against a little Chinese text is an old ANSI file; a few against much
        // is a UTF-8 file someone damaged
        IniFile::Encoding how;
        // "s_gsmc=" takes 7 bytes and 上 the next three, so index 10 is the first byte of 海. That
        // one character is broken and two stray bytes follow at the end, against 14 Chinese
        // characters that are still whole.
        QByteArray damaged = QStringLiteral("s_gsmc=上海精工机械厂\r\ns_gsdz=浦东新区张江路88号\r\n").toUtf8();
        damaged[10] = '\xFF';
        damaged.append("\x80\x81");
        const QString text = IniFile::decode(damaged, &how);
        QCOMPARE(how, IniFile::Encoding::Utf8Repaired);
        QVERIFY(text.contains(QStringLiteral("浦东新区张江路88号")));
        QStringEncoder gb("GB18030");
        QCOMPARE(IniFile::decode(gb.encode(QStringLiteral("s_gsmc=华东机械厂")), &how),
                 QStringLiteral("s_gsmc=华东机械厂"));
        QCOMPARE(how, IniFile::Encoding::Gb18030);
    }

    void connectionSettingsStayOutOfTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Q.ini"));
        // The file takes its name from the ini file, Q.conn beside Q.ini. It names no user, so
        // server_user must come from the defaults while the other values are read.
        writeFile(dir.filePath(QStringLiteral("Q.conn")),
                  "[connection]\nengine=postgresql\nserver_password=s3cret-pw\nport=5433\n");
        {
            TGlobal g(ini);
            QCOMPARE(g.db_engine, QStringLiteral("postgresql"));
            QCOMPARE(g.server_password, QStringLiteral("s3cret-pw"));
            QCOMPARE(g.server_user, QStringLiteral("sa"));
            QCOMPARE(g.server_port, QStringLiteral("5433"));
        }
        // The ini file was written when the object above was destroyed; the password must not have
        // gone into it.
        QVERIFY(!readAll(ini).contains(QStringLiteral("s3cret")));
        // a missing connection file is created owner-only with the defaults
        QTemporaryDir dir2;
        {
            TGlobal g(dir2.filePath(QStringLiteral("P.ini")));
            QCOMPARE(g.server_port, QStringLiteral("8829"));
        }
        const QString conn = dir2.filePath(QStringLiteral("P.conn"));
        QVERIFY(QFile::exists(conn));
        // Masks out the read and write rights of group and others and expects nothing to be left.
        // The owner's own rights are not looked at.
        QCOMPARE(QFile::permissions(conn)
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
};

// Runs without an application object, so the code tested here must not need one.
QTEST_APPLESS_MAIN(TestSettings)
#include "test_inifile.moc"
