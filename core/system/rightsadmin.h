#pragma once
#include "core/data/dbstore.h"
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Grants and revokes operators' rights (rows of yhqxb) over the function lists fcd and scd,
// apart from the rights window. Every change runs in one transaction.
class RightsAdmin : public DbStore
{
public:
    struct Function {
        QString name;   // menu or menu item name: the rights unit
        QString caption;
        bool operator==(const Function &o) const { return name == o.name && caption == o.caption; }
    };

    explicit RightsAdmin(QSqlDatabase db);

    QStringList operatorCodes() const;
    QString operatorName(const QString &code) const;           // exact code
    QList<Function> mainFunctions() const;                     // fcd
    QList<Function> subFunctions(const QString &main) const;   // scd of one main function
    QList<Function> rights(const QString &code) const;         // the operator's yhqxb rows

    // A main function with every one of its sub-functions.
    bool grantMain(const QString &code, const QString &main);
    // A sub-function with its main function.
    bool grantSub(const QString &code, const QString &main, const QString &sub);
    bool grantAll(const QString &code);
    bool revoke(const QString &code, const QString &function);
    bool revokeAll(const QString &code);

private:
    bool grant(const QString &code, const QList<Function> &functions, bool replaceAll);
    bool mainFunction(const QString &main, Function *out) const;
    // The rows of a select of name and caption; empty on a failure, kept.
    QList<Function> readFunctions(const QString &sql, const QVariantMap &values = {}) const;
    QSqlDatabase m_db;
};
