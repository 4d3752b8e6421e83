#pragma once
// The two-part product at a desk, rolled up on the outside prices with rates of 10 and 5: what
// the roll-up's tests and its list window's share.
#include "core/quotation/partquote.h"
#include "core/quotation/partrollup.h"
#include "core/data/session.h"
#include "desk.h"
#include "twopartproduct.h"

namespace TwoPartProduct {
using Bases = PartRollUp::Bases;
inline const Bases Outside{true, true, true};

struct RollUpDesk : Desk {
    RollUpDesk()
        : Desk(Now, [](QSqlDatabase db) {
              Session::reset();
              fixture(db);
          })
    {
    }
    bool rollUp(const Bases &bases = Outside, const QString &cpbh = Bracket)
    {
        PartRollUp r(db);
        const bool ok = r.run(cpbh, bases, PartRollUp::Rates{10, 5});
        error = r.lastDbError();
        return ok;
    }
    QSqlRecord totalRow()
    {
        return TestEnv::record(db, "SELECT * FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = ?", {Bracket, PartQuote::TotalRow});
    }
    DbError error;
};
}
