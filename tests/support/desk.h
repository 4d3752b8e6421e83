#pragma once
#include "testenv.h"
#include <QDateTime>
#include <functional>

// The desk of a database test: a fresh program folder with its server database open, the
// clock stopped at `now` and the test's own rows put in by `fill`. A test that needs more
// (a store, its own steps) derives from it.
struct Desk {
    TestEnv env;
    QSqlDatabase db;
    explicit Desk(const QDateTime &now, const std::function<void(QSqlDatabase)> &fill = {}) : db(env.server())
    {
        env.ui.fixedNow = now;
        if (fill)
            fill(db);
    }
    // The first value of a select as a number; positional '?' values.
    int count(const QString &sql, const QVariantList &values = {}) const { return count(db, sql, values); }
    static int count(QSqlDatabase on, const QString &sql, const QVariantList &values = {})
    {
        return TestEnv::scalar(on, sql, values).toInt();
    }
};
