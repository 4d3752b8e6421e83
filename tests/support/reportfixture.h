/*
 * Prepares what a report test reads: a template copied into the test's report folder, and the
 * header and detail rows of one sheet in tb_khb2 and tb_mxb2. The two helpers do not depend on
 * each other. Headers and details are tied together by djh and by the group key zdjh, which both
 * insert loops build in the same form, so the two group formulas have to change together.
 */
#pragma once
#include "testenv.h"
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

// Staged quotation prints in the local file and the shipped template in the program folder.
namespace ReportFixture {

// The old copy is removed first because QFile::copy refuses to overwrite an existing file. The
// path comes back whatever the copy did.
inline QString installTemplate(TestEnv &env, const QString &name = QStringLiteral("sdg4.rmf"))
{
    const QString dst = env.path(QStringLiteral("report/") + name);
    QFile::remove(dst);
    QFile::copy(QStringLiteral(QM_RESOURCES_DIR "/report/") + name, dst);
    // QFile::copy carries the source's permissions over, so a read-only resource would give a copy
    // the test could not change or replace.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    return dst;
}

// One sheet "D1" of `lines` lines, cut into print groups of 400 as the print numbering does.
inline bool stageSheet(QSqlDatabase db, int lines, bool nullHeader = false)
{
    // Rounds up: 400 lines give 799 / 400 = 1 group, 401 give 800 / 400 = 2, and 0 lines give no
    // header row at all.
    const int groups = (lines + 399) / 400;
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO tb_khb2 (djh, cpbh, cpmc, cplb, ddbh, khmc, drq, ywy, cbje, llbl, ccje, hlbl, "
                       "hlhje, zdjh, gsmc, gsdz, gsdh, yclje, jgje, qtje, wwjgje) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int g = 1; g <= groups; ++g) {
        // The order must follow the column list above. The amounts agree with each other: 600.25 +
        // 400 + 34.25 + 200 = 1234.5 (cbje), plus 20 percent is 1481.4 (ccje), and divided by 7.1
        // that is 208.65 (hlhje).
        const QVariantList v = {QStringLiteral("D1"),
                                QStringLiteral("CP-01"),
                                QStringLiteral("法兰盘"),
                                QStringLiteral("机加件"),
                                QStringLiteral("DD-2024-7"),
                                nullHeader ? QVariant() : QVariant(QStringLiteral("华东机械厂")),
                                QStringLiteral("2024-05-06"),
                                QStringLiteral("张三"),
                                1234.5,
                                20.0,
                                1481.4,
                                7.1,
                                208.65,
                                QStringLiteral("D1_%1").arg(g),
                                QStringLiteral("精工机械有限公司"),
                                QStringLiteral("苏州市工业园区一号"),
                                QStringLiteral("0512-88886666"),
                                600.25,
                                400.0,
                                34.25,
                                200.0};
        for (int i = 0; i < v.size(); ++i)
            q.bindValue(i, v[i]);
        if (!q.exec())
            return false;
    }
    q.prepare(QStringLiteral("INSERT INTO tb_mxb2 (djh, bh, mc, gg, dw, sl, dj, je, bzsm, zdjh, ixh, fylb) VALUES "
                             "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // One transaction for all detail lines, so a large sheet costs a single commit. The headers
    // were written before it.
    db.transaction();
    static const char *types[] = {"材料费", "加工费", "委外加工费", "其它费"};
    for (int i = 1; i <= lines; ++i) {
        const QVariantList v = {QStringLiteral("D1"),
                                QStringLiteral("B%1").arg(i),
                                QStringLiteral("零件%1").arg(i),
                                i == 2 ? QVariant() : QVariant(QStringLiteral("Φ%1").arg(i)),
                                QStringLiteral("件"),
                                i == 2 ? QVariant() : QVariant(2.0),
                                i == 2 ? QVariant() : QVariant(1.25 * i),
                                i == 2 ? QVariant() : QVariant(2.5 * i),
                                QStringLiteral("备注%1").arg(i),
                                QStringLiteral("D1_%1").arg((i - 1) / 400 + 1),
                                i,
                                QString::fromUtf8(types[(i - 1) % 4])};
        for (int k = 0; k < v.size(); ++k)
            q.bindValue(k, v[k]);
        if (!q.exec())
            return false;
    }
    return db.commit();
}

}
