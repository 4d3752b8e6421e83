#pragma once
#include "core/data/dberror.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Proposals for the next number of each document kind: prefix + zero-padded counter, one
// more than the largest numeric counter of that prefix in the table. A number is taken only
// when the caller saves a row carrying it. The user ID is CurrentUserId and the date the
// clock's, both at the time of the call. On a database error an empty text is returned and
// *error (when given) says why; the caller shows it.
QString NewProductDocNo(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);      // djh of g_cpxxb
QString NewProductCode(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);       // cpbh of g_cpxxb
QString NewPartDocNo(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);         // djh of g_gyljxxb
QString NewPartMaterialNo(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);    // zdbh of g_gyclxxb
QString NewCustomerCode(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);      // zdkhbh of dd_khmcb
QString NewPurchasedPartNo(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);   // zdbh of g_wgjb
QString NewMaterialCode(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);      // zdclbh of g_ycljgb
QString NewMemberDocNo(const QSqlDatabase &db = QSqlDatabase(), DbError *error = nullptr);       // djh of jf_khzlb

namespace DocNumbers {
// One kind of number; the generators above are instances of it.
struct Kind {
    const char *table;
    const char *column;
    QString prefix;
    int width;              // counter digits
    int length = 0;         // required length of the whole value; 0: any
    int firstCounter = 1;   // counter of the first number
};
enum class Doc {
    ProductDoc,
    ProductCode,
    PartDoc,
    PartMaterial,
    Customer,
    PurchasedPart,
    MaterialCode,
    MemberDoc,
    PartQuoteDoc
};
// The kind behind each generator, with today's prefix.
Kind kindOf(Doc doc);

// The next number of a kind; empty with *error set when the database fails.
QString next(const QSqlDatabase &db, const Kind &kind, DbError *error = nullptr);

// `count` consecutive numbers after the largest of the kind, for rows written in one
// transaction that holds the kind's numbering lock. Empty with *error set on failure.
QStringList nextNumbers(const QSqlDatabase &db, const Kind &kind, int count, DbError *error = nullptr);

// At save: a generated number may have been taken by another desk since it was proposed
// (or typed by hand into the record's key column `keyColumn` of the same table). Returns
// `proposed` while no row carries it in the kind's column or the key column, otherwise the
// next number of the kind that none carries, for the caller to propose again. Empty with
// *error set when the database fails.
QString stillFree(const QSqlDatabase &db, const Kind &kind, const QString &proposed, const char *keyColumn = nullptr,
                  DbError *error = nullptr);
// What an editor says when it proposes `fresh` in place of the generated `taken`.
QString reproposedText(const QString &taken, const QString &fresh);
}
