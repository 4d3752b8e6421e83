/*
 * Sorts database and file failures into a few kinds and gives each kind a message for the
 * operator. classify() takes the driver's native code first and searches the error text only where
 * the code does not settle the kind. The constructor keeps that kind beside the joined driver
 * text, and the static makers fill the same fields for failures that have no driver error.
 * message() builds its answer from the kind, the field, the length and our own text; the driver's
 * text stays in m_details.
 */
#include "core/data/dberror.h"
#include <QRegularExpression>

namespace {
// PostgreSQL reports a five-character SQLSTATE; SQLite a number of at most four digits
// (the primary result code in its low byte).
bool isSqlState(const QString &code) { return code.size() == 5; }

// Looks for the client library's wording of a dropped connection, for errors that carry no
// SQLSTATE to tell it by.
bool lostConnectionText(const QString &text)
{
    static const char *const markers[] = {
        "no connection to the server",        "server closed the connection",   "terminating connection",
        "could not connect to server",        "connection to server",           "could not send data to server",
        "could not receive data from server", "SSL connection has been closed",
    };
    for (const char *m : markers)
        if (text.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

DbError::Kind classifySqlState(const QString &state)
{
    if (state == QLatin1String("23505"))
        return DbError::Kind::Duplicate;
    if (state == QLatin1String("22001"))
        return DbError::Kind::TooLong;
    // 25006 is a write in a read-only transaction, 42501 a missing privilege; the operator gets
    // one message that covers both.
    if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        return DbError::Kind::ReadOnly;
    // Prefixes take in whole groups: 08006 and 57P01 (server shut down by its administrator) count
    // as lost, while 57014, a cancelled query, does not start with 57P and ends as Other.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return DbError::Kind::ConnectionLost;
    // 55P03 is a lock that could not be had, 40P01 a deadlock.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return DbError::Kind::Busy;
    return DbError::Kind::Other;
}

DbError::Kind classifySqlite(int code, const QString &text)
{
    // An extended code keeps its primary code in the low byte: 2067 = 8 * 256 + 19 gives 19, and
    // 261 = 256 + 5 gives 5, busy.
    switch (code & 0xff) {
    case 19:   // SQLITE_CONSTRAINT: UNIQUE (2067) and PRIMARYKEY (1555) are duplicates
        // With a bare 19 only the text can tell a duplicate key from another constraint, such as
        // NOT NULL, which stays Other.
        if (code == 2067 || code == 1555 || text.contains(QLatin1String("UNIQUE constraint failed")))
            return DbError::Kind::Duplicate;
        return DbError::Kind::Other;
    case 8:   // SQLITE_READONLY
        return DbError::Kind::ReadOnly;
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
        return DbError::Kind::Busy;
    case 11:   // SQLITE_CORRUPT
    case 26:   // SQLITE_NOTADB
        return DbError::Kind::Damaged;
    default:
        return DbError::Kind::Other;
    }
}

QString joinedText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    // The driver's text is added on a line of its own, unless the database's text already contains
    // it.
    if (!d.isEmpty() && !t.contains(d))
        t += (t.isEmpty() ? QString() : QStringLiteral("\n")) + d;
    return t;
}
}

DbError::Kind DbError::classify(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return Kind::None;
    const QString code = error.nativeErrorCode().trimmed();
    const QString text = joinedText(error);
    // Must come before the numeric test: 23505 also reads as an integer, and its low byte, 209,
    // would make a duplicate key Other.
    if (isSqlState(code))
        return classifySqlState(code);
    if (lostConnectionText(text))
        return Kind::ConnectionLost;
    bool numeric = false;
    // An empty code does not convert, so such an error goes on to the text tests below.
    const int n = code.toInt(&numeric);
    if (numeric)
        return classifySqlite(n, text);
    if (text.contains(QLatin1String("readonly database"), Qt::CaseInsensitive))
        return Kind::ReadOnly;
    if (text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive))
        return Kind::Busy;
    // Asked late, so that a more exact kind found above wins over the driver's broad error type.
    if (error.type() == QSqlError::ConnectionError)
        return Kind::ConnectionLost;
    return Kind::Other;
}

DbError::DbError(const QSqlError &error) : m_kind(classify(error)), m_details(joinedText(error)), m_driver(error)
{
    if (m_kind == Kind::TooLong) {
        // "value too long for type character varying(200)"
        static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
        // The first number in brackets is taken as the limit, here 200. Without a match m_length
        // stays 0 and message() names no limit; the field is not known here either.
        const QRegularExpressionMatch m = width.match(m_details);
        if (m.hasMatch())
            m_length = m.captured(1).toInt();
    }
}

DbError DbError::tooLong(const QString &field, int length)
{
    DbError e;
    e.m_kind = Kind::TooLong;
    e.m_field = field;
    e.m_length = length;
    return e;
}

DbError DbError::failure(const QString &text, const QString &details) { return withText(Kind::Other, text, details); }

DbError DbError::connectionLost(const QString &details)
{
    DbError e;
    e.m_kind = Kind::ConnectionLost;
    e.m_details = details;
    return e;
}

DbError DbError::duplicate(const QString &details)
{
    DbError e;
    e.m_kind = Kind::Duplicate;
    e.m_details = details;
    return e;
}

DbError DbError::file(const QString &text, const QString &details) { return withText(Kind::File, text, details); }

DbError DbError::withText(Kind kind, const QString &text, const QString &details)
{
    DbError e;
    e.m_kind = kind;
    e.m_text = text;
    e.m_details = details;
    return e;
}

QString DbError::message(const QString &duplicateMessage) const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::TooLong:
        // Three wordings, from the most to the least exact: field and limit, limit alone, neither.
        if (!m_field.isEmpty() && m_length > 0)
            return QStringLiteral("“%1”太长：最多%2个字符，请缩短后再保存。").arg(m_field).arg(m_length);
        if (m_length > 0)
            return QStringLiteral("输入的内容太长：最多%1个字符，请缩短后再保存。").arg(m_length);
        return QStringLiteral("输入的内容太长，请缩短后再保存。");
    case Kind::Duplicate:
        return duplicateMessage.isEmpty() ? QStringLiteral("已有相同编号的记录，不能重复保存。") : duplicateMessage;
    case Kind::ReadOnly:
        return QStringLiteral("数据库不允许写入（数据库文件只读或没有写权限），这次修改没有保存。");
    case Kind::ConnectionLost:
        return QStringLiteral("与数据库服务器的连接已断开，这次操作没有完成，请再试一次。");
    case Kind::Busy:
        return QStringLiteral("数据库正被另一个窗口或程序占用，这次操作没有完成，请稍后再试。");
    case Kind::Damaged:
        return QStringLiteral("数据库文件已损坏或不是本程序的数据库文件。");
    case Kind::File:
        return m_text.isEmpty() ? QStringLiteral("文件读写失败，这次操作没有完成。") : m_text;
    case Kind::Other:
        break;
    }
    // A text given to failure() wins; an error classified from the driver has none and gets the
    // general sentence.
    return m_text.isEmpty() ? QStringLiteral("数据库操作失败，这次操作没有完成。") : m_text;
}
