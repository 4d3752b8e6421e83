#pragma once
#include <QObject>
#include <QVariantMap>
#include <functional>

class QGroupBox;
class QProgressBar;
class QPushButton;
class TListGrid;

// The cost window's parts panel: the current product's parts, the part commands, and the
// material and process lines of the part clicked, each list in a view of its own.
class TPartsPanel : public QObject
{
    Q_OBJECT
public:
    // The panel's controls in the cost window's form.
    struct Controls {
        QGroupBox *group;                           // GroupBox2
        TListGrid *parts, *materials, *processes;   // DBGridEh1, DBGridEhPartMaterials, …Processes
        QProgressBar *progress;                     // pgg1
        // BitBtn2, BitBtn3, BitBtn4, BitBtn10, BitBtn11, BitBtn12: see the slots below
        QPushButton *add, *edit, *remove, *quantity, *drawings, *copyProcess;
        template <class Form>
        static Controls of(Form *ui)
        {
            return {ui->GroupBox2,
                    ui->DBGridEh1,
                    ui->DBGridEhPartMaterials,
                    ui->DBGridEhPartProcesses,
                    ui->pgg1,
                    ui->BitBtn2,
                    ui->BitBtn3,
                    ui->BitBtn4,
                    ui->BitBtn10,
                    ui->BitBtn11,
                    ui->BitBtn12};
        }
    };
    // `product` gives the cost window's current product row (cpbh, cpmc, khmc); empty for none.
    TPartsPanel(const Controls &controls, std::function<QVariantMap()> product);

    void reload();   // the parts of the current product
    QProgressBar *progress() const { return m_progress; }

public slots:
    void DBGridEh1CellClick();              // the part's material and process lines
    void BitBtn2Click();                    // "新增"
    void BitBtn3Click();                    // "修改零件"
    void BitBtn4Click();                    // "删除"
    void BitBtn10Click();                   // "修改数量"
    void BitBtn11Click();                   // "关联图纸"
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
