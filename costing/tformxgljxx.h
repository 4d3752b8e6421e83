#pragma once
#include <QDialog>
#include <QVariantMap>

namespace Ui {
class TFormxgljxx;
}

// Renames a part: number, name and planner, in every table that copies them.
class TFormxgljxx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxgljxx(QWidget *parent = nullptr);
    ~TFormxgljxx() override;

    // `part`: a row of the parts list (djh, ljbh, ljmc, gyr).
    void prepare(const QString &cpbh, const QString &cpmc, const QVariantMap &part, const QStringList &planners);

signals:
    void saved();

public slots:
    void RenamePart();   // "保存"

private:
    Ui::TFormxgljxx *ui;
};
