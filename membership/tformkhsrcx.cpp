/*
 * Looks up members by a birthday typed as month and day, and shows them in a grid that can be
 * exported or used for text messages. search() checks the input, runs the statement from
 * MemberStore and reports an empty result.
 */
#include "membership/tformkhsrcx.h"
#include "ui_tformkhsrcx.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/membership/memberstore.h"
#include "core/data/tdbhouse.h"
#include "membership/membergrid.h"
#include "membership/tsmsbuttons.h"

TFormkhsrcx::TFormkhsrcx(QWidget *parent) : QWidget(parent), ui(new Ui::TFormkhsrcx)
{
    ui->setupUi(this);
    ui->Edit1->setText(QStringLiteral("08-10"));
    ui->DBGrid1->setColumns(MemberGridColumns({QStringLiteral("pyzjh"), QStringLiteral("ygxm"), QStringLiteral("sfzh")}));
    // Not stored in a member: passing this window as parent ties its lifetime to the window.
    new TSmsButtons(this, TSmsButtons::Controls::of(ui));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormkhsrcx::search);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormkhsrcx::exportList);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QWidget::close);
}

TFormkhsrcx::~TFormkhsrcx() { delete ui; }

void TFormkhsrcx::closeEvent(QCloseEvent *event)
{
    // Drops the rows on closing, while the typed day stays in the field.
    ui->DBGrid1->clear();
    QWidget::closeEvent(event);
}

void TFormkhsrcx::search()
{
    // matched exactly as stored: "8-10" finds nobody stored as "08-10"
    const QString day = ui->Edit1->text().trimmed();
    if (day.isEmpty()) {
        Services::info(NoBirthday, this);
        return;
    }
    // Only the length is tested: "08-10" has five characters and goes on, "8-10" has four and is
    // turned away.
    if (day.size() != 5) {
        Services::info(BadBirthday, this);
        return;
    }
    const TListStatement st = MemberStore::bornOn(day);
    // The day travels as a bound value beside the SQL, not as part of its text.
    if (!ui->DBGrid1->setQuery(dbhouse->adoacccon(), st.sql, st.values)) {
        DbFailure::show(QStringLiteral("查询"), ui->DBGrid1->lastDbError(), this);
        return;
    }
    if (ui->DBGrid1->rowCount() == 0) {
        Services::info(NoneFound, this);
        ui->DBGrid1->clear();
    }
}

void TFormkhsrcx::exportList()
{
    if (ui->DBGrid1->isOpen() && ui->DBGrid1->rowCount() > 0)
        ExportGridToExcel(ui->DBGrid1);
}
