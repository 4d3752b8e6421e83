/*
 * Searches parts by a text and leaves the picked one as the grid's current row. The caller runs
 * search() first, then shows the dialog, and after acceptance reads currentNumber() and
 * currentName() from that row, so the dialog must still exist.
 */
#include "costing/tformdcljxx.h"
#include "ui_tformdcljxx.h"
#include "app/helpers/dbfailure.h"
#include "core/costing/partstore.h"
#include "core/data/tdbhouse.h"
#include <QKeyEvent>

TFormdcljxx::TFormdcljxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdcljxx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({{.field = QStringLiteral("ljbh"), .caption = QStringLiteral("零件编号"), .width = 160},
                             {.field = QStringLiteral("ljmc"), .caption = QStringLiteral("零件名称"), .width = 220}});
    // Accepts without looking at the list; rowCount() tells the caller whether there is anything
    // to take.
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormdcljxx::BitBtn3Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TFormdcljxx::BitBtn3Click);
    // Enter or a double-click in the list picks the row
    connect(ui->DBGrid1, &QAbstractItemView::activated, this, &QDialog::accept);
}

TFormdcljxx::~TFormdcljxx() { delete ui; }

void TFormdcljxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->DBGrid1->setFocus();
}

bool TFormdcljxx::search(const QString &text)
{
    // Puts the caller's text into the field too, so the user sees what was searched and can change
    // it.
    ui->Edit1->setText(text);
    // The field keeps the text as given, the pattern gets it trimmed: " A12 " searches for
    // "%A12%", and an empty text gives "%%", which matches any text.
    const QString pattern = QLatin1Char('%') + text.trimmed() + QLatin1Char('%');
    if (ui->DBGrid1->setQuery(dbhouse->adoacccon(), PartStore::takeOverSql(),
                              QVariantMap{{QStringLiteral(":text"), pattern}, {QStringLiteral(":text2"), pattern}}))
        return true;
    DbFailure::show(QStringLiteral("查询零件"), ui->DBGrid1->lastDbError(), this);
    return false;
}

void TFormdcljxx::BitBtn3Click() { search(ui->Edit1->text()); }

// A list that was never opened counts as empty.
int TFormdcljxx::rowCount() const { return ui->DBGrid1->isOpen() ? ui->DBGrid1->rowCount() : 0; }

QString TFormdcljxx::currentNumber() const { return ui->DBGrid1->currentValue(QStringLiteral("ljbh")).toString(); }

QString TFormdcljxx::currentName() const { return ui->DBGrid1->currentValue(QStringLiteral("ljmc")).toString(); }
