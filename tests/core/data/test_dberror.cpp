// A driver's failure sorted into the kinds the program tells apart, the same on both engines:
// the message is ours, the driver's text only under the details.
#include "core/data/dberror.h"
#include <QSqlError>
#include <QtTest>

// Each row is an error as a driver reports it, a native code and a text. It is wrapped in a
// QSqlError, handed to DbError, and the kind that comes out is compared.
class TestDbError : public QObject
{
    Q_OBJECT
private slots:
    void classification_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // The kind travels as an int, so the enum needs no registration as a meta type for the
        // test data.
        auto row = [](const char *name, const char *code, const char *text, DbError::Kind kind) {
            QTest::newRow(name) << QString::fromLatin1(code) << QString::fromLatin1(text) << int(kind);
        };
        row("sqlite unique", "2067", "UNIQUE constraint failed: g_ycljgb.clbh", DbError::Kind::Duplicate);
        row("sqlite primary key", "1555", "UNIQUE constraint failed: userk.dm", DbError::Kind::Duplicate);
        // A constraint failure like the two above: 2067, 1555 and 1299 all leave 19 in their low
        // byte. The basic code would therefore not tell a duplicate from a missing value.
        row("sqlite not null", "1299", "NOT NULL constraint failed: yhqxb.loginuser", DbError::Kind::Other);
        row("sqlite read-only", "8", "attempt to write a readonly database", DbError::Kind::ReadOnly);
        row("sqlite busy", "5", "database is locked", DbError::Kind::Busy);
        row("sqlite not a database", "26", "file is not a database", DbError::Kind::Damaged);
        row("pg unique", "23505", "ERROR:  duplicate key value violates unique constraint", DbError::Kind::Duplicate);
        row("pg too long", "22001", "ERROR:  value too long for type character varying(200)", DbError::Kind::TooLong);
        row("pg read-only", "25006", "ERROR:  cannot execute INSERT in a read-only transaction", DbError::Kind::ReadOnly);
        row("pg terminated", "57P01", "FATAL:  terminating connection due to administrator command",
            DbError::Kind::ConnectionLost);
        // No code comes with this one, so the text alone has to show that the connection is gone.
        row("pg gone", "", "no connection to the server", DbError::Kind::ConnectionLost);
        row("pg syntax", "42601", "ERROR:  unterminated quoted string at or near \"'a\"", DbError::Kind::Other);
    }

    void classification()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(int, kind);
        // The text goes in as the database's part of the error and the word "driver" as the
        // driver's part.
        const DbError e(QSqlError(QStringLiteral("driver"), text, QSqlError::StatementError, code));
        QCOMPARE(int(e.kind()), kind);
        QVERIFY(!e.message().isEmpty());
        QVERIFY(!e.message().contains(text));
        QVERIFY(e.details().contains(text));
    }
};

QTEST_MAIN(TestDbError)
#include "test_dberror.moc"
