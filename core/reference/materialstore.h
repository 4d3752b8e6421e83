#pragma once
#include "core/data/recordstore.h"
#include <QByteArray>
#include <QStringList>

// The material price table g_ycljgb as the material editor writes it; a picture chosen in
// the editor goes into g_ycltpb in the same transaction as the material row.
class MaterialStore : public RecordStore
{
public:
    struct Picture {
        QByteArray jpeg;   // empty: no picture
        QString clbh, clmc, tpmc;
    };

    static const TableDesc &table();

    explicit MaterialStore(QSqlDatabase db, const Picture &picture = {});

    // Distinct units in ascending order (the editor's unit list).
    QStringList units() const;
    // iid of the material with this code; 0 when none (and always for an empty code).
    int iidByCode(const QString &clbh) { return iidByKey(QStringLiteral("clbh"), clbh); }

protected:
    bool writeExtras() override;

private:
    Picture m_picture;
};
