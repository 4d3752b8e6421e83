/*
 * Checks a lookup that returns a named child of a given type and ends the program when there is
 * none. The fatal case cannot run inside the test process, so the test starts its own executable
 * again with QM_REQUIRECHILD_PROBE set, and main then makes one failing lookup instead of running
 * the tests. The parent judges that child by its exit status and its output.
 */
#include "app/helpers/requirechild.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <cstdio>
#include <QtTest>

// The lookup a window or a shared class makes for a named control. A missing one stops the
// program in every build; that is seen from a second run of this test program.
class TestRequireChild : public QObject
{
    Q_OBJECT
private slots:
    void findsTheNamedControlOfThatType()
    {
        QWidget w;
        auto *box = new QWidget(&w);
        auto *edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("Edit1"));
        auto *label = new QLabel(&w);
        label->setObjectName(QStringLiteral("Label1"));
        QCOMPARE(requireChild<QLineEdit>(&w, QStringLiteral("Edit1")), edit);   // nested too
        // A base type is enough: the QLabel is found when asked for as a QWidget.
        QCOMPARE(requireChild<QWidget>(&w, QStringLiteral("Label1")), label);
    }

    void stopsLoudlyOnAMissingOne_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing name") << "name"
                                      << R"(missing control "BitBtn7" (QPushButton) in QWidget fixture)";
        // Edit1 exists here but is a QLineEdit. The message names the type asked for, QLabel, not
        // the one found.
        QTest::newRow("wrong type") << "type"
                                    << R"(missing control "Edit1" (QLabel) in QWidget fixture)";
    }

    void stopsLoudlyOnAMissingOne()
    {
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        QProcess p;
        // setProcessEnvironment replaces the whole environment, so the variable is added to a copy
        // of the current one and the child keeps its other settings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_REQUIRECHILD_PROBE"), probe);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(expected), qPrintable(err));
        QVERIFY(!QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("ran on")));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString probe = qEnvironmentVariable("QM_REQUIRECHILD_PROBE");
    // Must come before qExec: a child that ran the tests would start children of its own.
    if (!probe.isEmpty()) {
        QWidget w;
        w.setObjectName(QStringLiteral("fixture"));
        (new QLineEdit(&w))->setObjectName(QStringLiteral("Edit1"));
        if (probe == QLatin1String("name"))
            requireChild<QPushButton>(&w, QStringLiteral("BitBtn7"));
        else
            requireChild<QLabel>(&w, QStringLiteral("Edit1"));
        // Reached only if the lookup returned, so this text in the child's output means the
        // program was not stopped.
        std::puts("ran on");
        return 0;
    }
    TestRequireChild t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_requirechild.moc"
