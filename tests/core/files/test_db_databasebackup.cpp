// The backup of the databases through its own interface: a copy taken in steps.
#include "tests/app/backupkit.h"
#include "core/data/session.h"
#include "core/files/databasebackup.h"
#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace BackupKit;

class TestDbDatabaseBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    // A copy taken in steps is still one state of the database: a row committed by another
    // desk while it runs is not in it.
    void stepwiseBackupIsOneState()
    {
        TestEnv env;
        fill(env);
        for (int i = 0; i < 48; ++i)
            QVERIFY(TestEnv::exec(env.local(), "INSERT INTO g_clbjmxb (djh, mc) VALUES (?, ?)",
                                  {QStringLiteral("CP20261217%1").arg(i, 3, 10, QLatin1Char('0')),
                                   QString(QStringLiteral("外购件 M12×1.5 ")).repeated(12000)}));
        const QString folder = env.path("steps");
        const QString copy = folder + QStringLiteral("/darerir.mdb");
        QVERIFY(QDir().mkdir(folder));
        int calls = 0;
        qint64 last = -1;
        bool rising = true;
        const DatabaseBackup::Result r = DatabaseBackup::backup(folder, [&](qint64 done, qint64 total) {
            rising = rising && done >= last && done <= total;
            last = done;
            if (++calls == 2)
                TestEnv::exec(env.local(), "INSERT INTO tb_khb2 (djh, cbje) VALUES (?, ?)",
                              {QStringLiteral("CP20261217777"), 15800.25});
            return true;
        });
        QVERIFY2(r.ok, qPrintable(r.message + r.details));
        QVERIFY2(calls > 2, qPrintable(QString::number(calls)));
        QVERIFY(rising);
        QCOMPARE(TestEnv::scalar(env.local(), "SELECT count(*) FROM tb_khb2").toInt(), 2);
        QCOMPARE(onFile(copy, {"SELECT count(*) FROM tb_khb2"}).toInt(), 1);
        QCOMPARE(onFile(copy, {"SELECT count(*) FROM g_clbjmxb"}).toInt(), 49);
        // stopped, it leaves the copy there as it was
        const QDateTime made = QFileInfo(copy).lastModified();
        const DatabaseBackup::Result stopped = DatabaseBackup::backup(folder, [](qint64, qint64) { return false; });
        QVERIFY(!stopped.ok && stopped.stopped);
        QCOMPARE(QFileInfo(copy).lastModified(), made);
        QCOMPARE(leftovers(folder), QStringList());
    }
};

QTEST_MAIN(TestDbDatabaseBackup)
#include "test_db_databasebackup.moc"
