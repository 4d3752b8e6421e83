/*
 * Fills the employee table with known rows and wraps the staff window, so that a test can search
 * it and read the names shown in one call. The rows are chosen to overlap: a search can hit
 * several by a shared name character or a shared phone number.
 */
#pragma once
// The staff list as the staff tests use it: four employees and the window driven by name.
#include "app/helpers/tlistgrid.h"
#include "reference/tformygcx.h"
#include "testenv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace StaffKit {
// In iid order; 王张 has 张 inside the name only, 李四 shares 张三's number.
inline void fixture(QSqlDatabase db)
{
    const QString sql =
        QStringLiteral("INSERT INTO jf_ygb (ygxm, pyzjh, gz, cjmc, lxdh, bzsm) VALUES (?, ?, ?, ?, ?, ?)");
    for (const QVariantList &row : {
             QVariantList{"张三", "zs", "车工", "一车间", "13800138000", "夜班"},
             QVariantList{"张伟", "zw", "钳工", "二车间", "13912345678", ""},
             QVariantList{"李四", "ls", "车工", "一车间", "13800138000", "返聘"},
             QVariantList{"王张", "wz", "焊工", "二车间", "0512-66881234", ""},
         })
        QVERIFY(TestEnv::exec(db, sql, row));
}

inline int staffCount(QSqlDatabase db)
{
    return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM jf_ygb")).toInt();
}

// Owns the window and deletes it in the destructor, so a Window must not be copied: both copies
// would delete the same pointer. The grid belongs to the window and goes with it.
struct Window {
    TFormygcx *w = new TFormygcx;
    TListGrid *grid;
    Window()
    {
        w->show();
        grid = child<TListGrid>(w, "DBGrid1");
    }
    ~Window() { delete w; }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, QStringLiteral("ygxm")).toString();
        return out;
    }
    QString count() const { return child<QLabel>(w, "sb1Count")->text(); }
    QString current(const char *field) const { return grid->currentValue(QLatin1String(field)).toString(); }
    void button(const char *name) const { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
    QStringList search(const QString &name, const QString &contact) const
    {
        // Both fields are set on each call, so an empty argument clears what the previous search
        // left there.
        child<QLineEdit>(w, "Edit1")->setText(name);
        child<QLineEdit>(w, "Edit2")->setText(contact);
        button("spSkinButton4");
        return names();
    }
};
}
