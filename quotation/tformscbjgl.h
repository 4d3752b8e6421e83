#pragma once
#include "core/quotation/partquoteprint.h"
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariantMap>

class PartQuoteStore;
class QAbstractButton;
class QDateTime;
class QLineEdit;
class QMenu;
class QTimer;
class TDateButton;
namespace Ui {
class TFormscbjgl;
}

// "生成报价管理": a product's part-level quotation with its detail rows, purchased parts,
// fees, rates, mark-ups and grand total; computes the prices and, for a fresh quotation,
// stores the product's quotation header when it closes. A saved quotation reopened from the
// history is only shown: nothing is computed and no header is stored.
class TFormscbjgl : public QDialog
{
    Q_OBJECT
public:
    // A fresh quotation computes and stores its header; a saved one reopened from the history
    // is only shown.
    enum class View { Fresh, History };
    explicit TFormscbjgl(View view, QWidget *parent = nullptr);
    ~TFormscbjgl() override;

    // A fresh quotation after a roll-up: `listRow` is the product's header row chosen in the
    // quotation list (khmc, cpbh, cpmc, ddh, bjdh, djh, bjrq); `profitOnAll` the list's
    // profit-base choice. Shown modally.
    static void openFresh(QWidget *parent, const QVariantMap &listRow, bool profitOnAll);
    // A saved quotation whose rows the history window has put in place; `savedRow` is its
    // saved header (g_cpbjhzbbak). Shown modally.
    static void openHistory(QWidget *parent, const QVariantMap &savedRow);

    void prepareFresh(const QVariantMap &listRow, bool profitOnAll);
    void prepareHistory(const QVariantMap &savedRow);
    bool isHistoryView() const { return m_view == View::History; }

    // objectName -> text of every field (line edits and Memo1).
    QHash<QString, QString> fieldTexts() const;
    // The quotation as the print stages it: the header fields, fees and rates as shown.
    PartQuotePrint::Input printInput() const;
    // The product's quotation header as the window holds it (g_cpbjhzb columns, converted);
    // the stores add what comes from the total row when they write it. False, with our
    // message in *why, when a field does not convert.
    bool headerValues(QVariantMap *out, QString *why) const;
    QVariantMap documentFields(const QDateTime &date) const;

public slots:
    void ComputeQuotation();                                      // "计算", "重计算报价单"
    void SaveQuotationHistory();                                  // "保存报价单以备查用"
    void SummarizeHoursByProcess();                               // "按工种汇总工时"
    void SummarizeSameMaterials();                                // "相同材料汇总表"
    void PrintQuotationDetail(const QString &templateRelative);   // the three detailed forms
    void PrintQuotationBrief();                                   // the brief form
    void BitBtn5Click();                                          // the header under the document number (hidden)
    void BitBtn6Click();                                          // empty summary fields become "0" (hidden)
    void BitBtn9Click();                                          // "导出Excel"
    void BitBtn10Click();                                         // "外购件管理"
    void BitBtn14Click();                                         // "辅料管理" (hidden)
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct NumberField {
        QLineEdit *field;
        QString caption;
    };
    void fillProduct(const QVariantMap &row);
    void fillFees(const QVariantMap &header);
    void loadStep();
    bool reloadDetail();
    bool reloadPurchased();
    bool showSavedTotals(PartQuoteStore &s);
    bool computedAsShown();
    void setPriceTitles();
    bool readNumbers(const QList<NumberField> &fields, QList<double> *values, QString *why, QLineEdit **bad = nullptr) const;
    void printQuotation(const QString &templateRelative, PartQuotePrint::Form form);
    // The fields a computation reads, in the order of PartQuoteStore::FeeField.
    QList<NumberField> feeFields() const;
    QStringList computedInputs() const;   // their texts
    void refuse(const QString &why, QLineEdit *field);
    bool saveHeaderAtClose();
    QString cpbh() const;

    const View m_view;
    Ui::TFormscbjgl *ui;
    QTimer *m_timer;
    QMenu *m_pop1, *m_pop2;
    TDateButton *m_date = nullptr;
    QAbstractButton *m_corner = nullptr;
    bool m_paintingCorner = false;
    bool m_loaded = false;
    QStringList m_computedWith;   // computedInputs() of the last computation
};
