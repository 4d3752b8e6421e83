#pragma once
// The two-part product at a desk, copied by operator wangli (007): what the copy's tests and
// its button's share.
#include "core/costing/partcopy.h"
#include "core/data/session.h"
#include "desk.h"
#include "twopartproduct.h"

namespace TwoPartProduct {
struct CopyDesk : Desk {
    CopyDesk()
        : Desk(Now, [](QSqlDatabase db) {
              Session::reset();
              CurrentUserId = QStringLiteral("007");
              CurrentOperatorCode = QStringLiteral("wangli");
              fixture(db);
          })
    {
    }
    bool copy(const QString &from = Bracket)
    {
        PartCopy c(db);
        const bool ok = c.run(from, {Housing, QStringLiteral("电机壳体"), QStringLiteral("南方模具")});
        header = c.headerDocNo();
        error = c.lastDbError();
        return ok;
    }
    QString header;
    DbError error;
};
}
