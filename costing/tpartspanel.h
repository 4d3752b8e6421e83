#pragma once
#include <QObject>
#include <QVariantMap>
#include <functional>

class QGroupBox;
class QProgressBar;
class TListGrid;

// The cost window's parts panel: the current product's parts, the part commands, and the
// material and process lines of the part clicked, each list in a view of its own.
class TPartsPanel : public QObject
{
    Q_OBJECT
public:
    // `product` gives the cost window's current product row (cpbh, cpmc, khmc); empty for none.
    TPartsPanel(QGroupBox *group, std::function<QVariantMap()> product);

    void reload();   // the parts of the current product
    QProgressBar *progress() const { return m_progress; }

public slots:
    void DBGridEh1CellClick();   // the part's material and process lines
    void BitBtn2Click();         // "新增"
    void BitBtn3Click();         // "修改零件"
    void BitBtn4Click();         // "删除"
    void BitBtn10Click();        // "修改数量"
    void BitBtn11Click();        // "关联图纸"
    void CopyProcessFromSimilarProduct();   // "相似产品工艺拷贝"

private:
    bool hasPart() const;
    QVariantMap currentPart() const;
    QString productText(const char *field) const;
    QStringList planners();

    QGroupBox *m_group;
    std::function<QVariantMap()> m_product;
    TListGrid *m_parts, *m_materials, *m_processes;
    QProgressBar *m_progress;
};
