// Reading an import's workbook keeps the windows live: a progress dialog whose 取消 ends the
// reader's child, and at the time limit a question whether to go on waiting, whose answer
// decides, not how busy the machine is.
#include "app/helpers/importworkbook.h"
#include "core/files/workbookreader.h"
#include "core/files/xlsxbook.h"
#include "testenv.h"
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

namespace {
const int Rows = 200000;

// Reader children of this process that still run (not yet reaped ones have ended).
int liveReaders()
{
    int n = 0;
    const QString self = QString::number(getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString stat = QString::fromUtf8(f.readAll());
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        const QStringList after = stat.mid(close + 2).split(QLatin1Char(' '));
        if (stat.contains(QLatin1String("(qmworkbookread)")) && after.size() > 1 && after[1] == self
            && after[0] != QLatin1String("Z"))
            ++n;
    }
    return n;
}

QProgressDialog *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("readProgress") && w->isVisible())
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}
}

class TestImportWorkbook : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_big;
    std::unique_ptr<TestEnv> m_env;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>(TestEnv::Options{.createLocalDb = false, .openServer = false});
        // long enough to read that the dialog shows and the limit passes
        m_big = m_dir.filePath(QStringLiteral("材料清单.xlsx"));
        XlsxBook book;
        QVERIFY(book.open(m_big));
        for (int r = 0; r < Rows; ++r) {
            book.writeString(r, 0, QStringLiteral("CL%1").arg(r, 6, 10, QLatin1Char('0')));
            book.writeString(r, 1, QStringLiteral("圆钢Φ%1").arg(r % 120));
            for (int c = 2; c < 10; ++c)
                book.writeNumber(r, c, 15800.25 + r * 0.25 + c);
        }
        QVERIFY(book.close());
    }
    void init() { m_env->ui.clear(); }
    void cleanup()
    {
        WorkbookReader::setChildLimits({});
        QVERIFY2(m_env->ui.unexpected.isEmpty(), qPrintable(m_env->ui.unexpected.join(QLatin1Char('\n'))));
    }

    // "Yes" waits on for as many periods as it takes, and the sheet is read whole.
    void goOnWaiting()
    {
        WorkbookReader::setChildLimits({50, 1024});
        for (int i = 0; i < 1000; ++i)
            m_env->ui.answers << QMessageBox::Yes;
        QWidget window;
        window.show();
        WorkbookReader book;
        QVERIFY2(OpenImportWorkbook(&window, &book, m_big), qPrintable(m_env->ui.texts().join(QLatin1Char('\n'))));
        QCOMPARE(book.rowCount(), Rows);
        QCOMPARE(book.cellText(Rows - 1, 0), QStringLiteral("CL199999"));
        QCOMPARE(book.cellText(Rows - 1, 9), QStringLiteral("65809"));
        QVERIFY(!m_env->ui.shown.isEmpty());
        const QString asked = QStringLiteral("读取文件“%1”已用了").arg(QDir::toNativeSeparators(m_big));
        for (const ScriptedResponder::Shown &s : std::as_const(m_env->ui.shown)) {
            QVERIFY2(s.text.startsWith(asked) && s.text.contains(QStringLiteral("要继续等待吗？")), qPrintable(s.text));
            QCOMPARE(s.title, QStringLiteral("询问"));
            QCOMPARE(s.buttons, QMessageBox::Yes | QMessageBox::No);
        }
        m_env->ui.answers.clear();
    }

    // "No" ends the child at once; nothing is read and no further message follows.
    void stopWhenAnswered()
    {
        WorkbookReader::setChildLimits({50, 1024});
        m_env->ui.answers << QMessageBox::No;
        QWidget window;
        window.show();
        WorkbookReader book;
        QVERIFY(!OpenImportWorkbook(&window, &book, m_big));
        QVERIFY(book.wasStopped());
        QVERIFY(!book.isOpen());
        QCOMPARE(book.cellText(0, 0), QString());
        QCOMPARE(m_env->ui.shown.size(), 1);
        QTRY_COMPARE(liveReaders(), 0);
    }

    // 取消 in the dialog ends the child; meanwhile the window took no command.
    void cancelEndsChild()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("导入"), &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int readersWhileShown = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QProgressDialog *progress = shownProgress();
            if (!progress)
                return;
            poll.stop();
            readersWhileShown = liveReaders();
            QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(progress, "cancelButton"), Qt::LeftButton);
        });
        poll.start(20);
        WorkbookReader book;
        QVERIFY(!OpenImportWorkbook(&window, &book, m_big));
        QCOMPARE(readersWhileShown, 1);
        QVERIFY(book.wasStopped());
        QVERIFY(!book.isOpen());
        QVERIFY(m_env->ui.shown.isEmpty());
        QTRY_COMPARE(liveReaders(), 0);
        QVERIFY(!shownProgress());
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        // and the next reading goes through
        QVERIFY(OpenImportWorkbook(&window, &book, m_big));
        QCOMPARE(book.cellText(1, 1), QStringLiteral("圆钢Φ1"));
    }

    // A file the reader refuses is named in a message, not taken for a stop.
    void refusalNamed()
    {
        const QString notes = m_dir.filePath(QStringLiteral("notes.xls"));
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("工序名称,工艺术语\n") > 0);
        f.close();
        WorkbookReader book;
        QVERIFY(!OpenImportWorkbook(nullptr, &book, notes));
        QVERIFY(!book.wasStopped());
        QCOMPARE(m_env->ui.texts(), QStringList{WorkbookText::Unreadable.arg(QDir::toNativeSeparators(notes))});
    }
};

QTEST_MAIN(TestImportWorkbook)
#include "test_importworkbook.moc"
