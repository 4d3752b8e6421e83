#pragma once
#include "core/data/dbstore.h"
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The copy of one product's part-level data onto another, replacing what the other had:
// process lines, parts, material lines with their blank dimensions (under new line
// numbers), the part-level quotation header, per-part unit costs and purchased-part lines.
// All of it in one transaction; a failure leaves the target as it was.
class PartCopy : public DbStore
{
public:
    struct Target {
        QString cpbh, cpmc, khmc;
    };
    // done of total rows of the group being copied
    using Progress = std::function<void(int done, int total)>;

    explicit PartCopy(QSqlDatabase db);

    // The message for a missing or repeated product code, empty when the codes will do.
    static QString refusal(const QString &source, const QString &target);

    bool run(const QString &source, const Target &target, const Progress &progress = {});

    // The document number the target's quotation header carries after run(); empty when
    // the source had no header.
    QString headerDocNo() const { return m_headerDocNo; }

private:
    bool copy(const QString &source, const Target &target, const Progress &progress);
    QSqlDatabase m_db;
    QString m_headerDocNo;
};
