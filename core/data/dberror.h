#pragma once
#include <QSqlError>
#include <QString>

// What went wrong with a database statement or a file, in the operator's words: the one
// place that turns a driver's error into a message of ours, and the one form in which the
// code above core/data reports any failure. The driver's (or file system's) own text is kept
// for the details of the box and never becomes the message.
class DbError
{
public:
    enum class Kind {
        None,
        TooLong,          // a text longer than its column
        Duplicate,        // a second row with a key that must be unique
        ReadOnly,         // the database file or server refuses writes
        ConnectionLost,   // the server dropped the connection
        Busy,             // another program holds the database file too long
        Damaged,          // the file is not a database or is corrupt
        File,             // a file (a workbook, a picture, a report or its template) failed
        Other,
    };

    DbError() = default;
    // Classifies a driver error; an error of type NoError gives Kind::None.
    DbError(const QSqlError &error);   // NOLINT: converting on purpose
    // A text refused before the write: `field` is what the window calls it.
    static DbError tooLong(const QString &field, int length);
    // A failure that is no driver error (a hash that failed, a row that vanished): our
    // text, with an optional detail.
    static DbError failure(const QString &text, const QString &details = QString());
    // A statement on a connection the server has already dropped (the driver reports no
    // error text of its own then).
    static DbError connectionLost(const QString &details = QString());
    // A key found taken before the write (the way the table would have refused it).
    static DbError duplicate(const QString &details = QString());
    // A file that could not be read or written, or whose content is refused: our text, which
    // names the file, with the file system's own text as an optional detail.
    static DbError file(const QString &text, const QString &details = QString());

    static Kind classify(const QSqlError &error);

    Kind kind() const { return m_kind; }
    bool isError() const { return m_kind != Kind::None; }
    QString field() const { return m_field; }
    int length() const { return m_length; }
    // The driver's own text, for the details of a box and for logs; may be empty.
    QString details() const { return m_details; }
    // The driver's error it was made from (none for our own failures), for core/data's own
    // reports of a schema step; nothing above core/data reads it.
    QSqlError driverError() const { return m_driver; }
    // Our text. `duplicateMessage` is the window's own message for a duplicate key, when
    // it has one.
    QString message(const QString &duplicateMessage = QString()) const;

private:
    static DbError withText(Kind kind, const QString &text, const QString &details);

    Kind m_kind = Kind::None;
    QString m_field;
    int m_length = 0;
    QString m_text;   // our own text of a failure()
    QString m_details;
    QSqlError m_driver;
};
