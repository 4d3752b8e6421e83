/*
 * Takes in a new part for a product, stores it, and empties the part fields so that the next can
 * follow without closing the dialog. prepareNew fills in the product and the date; the part number
 * is typed, proposed by BitBtn8Click or taken over from an existing part by BitBtn4Click. SavePart
 * checks the fields, copies the attached files and inserts the row, in that order, and emits saved
 * only after the insert. Edit1 holds the part number and edjh the document number, and the two
 * need not match.
 */
#include "costing/tformxzljxx.h"
#include "ui_tformxzljxx.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "app/helpers/trecordeditor.h"
#include "core/data/appconst.h"
#include "core/data/datetext.h"
#include "core/files/attachments.h"
#include "core/data/docnumbers.h"
#include "core/data/numbertext.h"
#include "core/costing/partstore.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include "costing/tformdcljxx.h"

TFormxzljxx::TFormxzljxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxzljxx)
{
    ui->setupUi(this);
    NameComboTexts(this);
    TBrDateForm::attachButton(ui->Edit5, ui->BitBtn3, ui->BitBtn1);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxzljxx::SavePart);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormxzljxx::BitBtn4Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TFormxzljxx::BitBtn8Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] { chooseFile(ui->Edit6); });
    connect(ui->BitBtn6, &QPushButton::clicked, this, [this] { chooseFile(ui->Edit7); });
    connect(ui->BitBtn7, &QPushButton::clicked, this, [this] { chooseFile(ui->Edit8); });
}

TFormxzljxx::~TFormxzljxx() { delete ui; }

void TFormxzljxx::prepareNew(const QString &cpbh, const QString &cpmc, const QStringList &planners)
{
    ui->cbgy->clear();
    ui->cbgy->addItems(planners);
    // Adding items to an empty combo makes the first one current, so the selection is taken back;
    // a part may be saved with no planner.
    ui->cbgy->setCurrentIndex(-1);
    ui->Edit3->setText(cpbh);
    ui->Edit4->setText(cpmc);
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit5->setText(Services::today().toString(AppConst::DateFormat));
}

void TFormxzljxx::chooseFile(QLineEdit *field)
{
    const QString chosen = Services::openFileName(this, QStringLiteral("选择文件"));
    // An empty path means nothing was chosen, and the field keeps the file it had.
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void TFormxzljxx::BitBtn8Click()
{
    DbError error;
    const QString number = NewPartDocNo(dbhouse->adoacccon(), &error);
    if (number.isEmpty()) {
        DbFailure::show(QStringLiteral("生成零件编号"), error, this);
        return;
    }
    // Both fields start with the same number. Edit1 can change later, as in BitBtn4Click, and
    // SavePart compares the two to see whether the proposal still stands.
    ui->edjh->setText(number);
    ui->Edit1->setText(number);
}

void TFormxzljxx::BitBtn4Click()
{
    TFormdcljxx pick(this);
    if (!pick.search(ui->Edit1->text()))
        return;
    if (pick.rowCount() == 0) {
        Services::info(QStringLiteral("没有查询到您需要的记录！"), this);
        return;
    }
    // A single match is taken without showing the list; two or more need a choice.
    if (pick.rowCount() > 1 && Services::execDialog(&pick) != QDialog::Accepted)
        return;
    if (pick.rowCount() == 0)
        return;
    ui->Edit1->setText(pick.currentNumber());
    ui->Edit2->setText(pick.currentName());
}

void TFormxzljxx::SavePart()
{
    using K = TRecordEditor::Kind;
    const auto trimmed = TRecordEditor::Trimmed;
    const QList<TRecordEditor::Field> fields{
        {.widget = ui->Edit1, .flags = trimmed, .required = QStringLiteral("零件编号不能为空！")},
        {.widget = ui->Edit2, .flags = trimmed, .required = QStringLiteral("零件名称不能为空！")},
        {.widget = ui->Edit5,
         .kind = K::Date,
         .flags = trimmed,
         .required = QStringLiteral("日期不能为空！"),
         .invalid = QStringLiteral("“%1”不是有效的日期！")},
        {.widget = ui->Edit9,
         .kind = K::Number,
         .invalid = QStringLiteral("制作数量格式不对！"),
         .emptyNumber = QStringLiteral("1")},
    };
    if (!TRecordEditor::checkFields(this, fields))
        return;
    // The results of both parses go unused because checkFields has already vetted the same texts.
    QDateTime day;
    ParseDateText(ui->Edit5->text(), &day);
    double quantity = 1;
    ParseNumberText(ui->Edit9->text(), &quantity);
    NewPart part;
    part.djh = ui->edjh->text();
    part.ljbh = ui->Edit1->text();
    part.ljmc = ui->Edit2->text();
    part.cpbh = ui->Edit3->text();
    part.gyr = ui->cbgy->currentText().trimmed();
    part.czy = CurrentOperatorCode;
    part.zsl = quantity;
    part.drq = QDateTime(day.date(), QTime(0, 0));
    // copies of the attached files; a copy that fails stops the save
    const QString folder = Attachments::datedFolder(Services::today(), part.ljbh, part.ljmc);
    // Entry i of one array belongs to entry i of the other, so the orders must agree. A blank
    // field leaves its path empty.
    QString *paths[] = {&part.path, &part.path2, &part.path3};
    QLineEdit *files[] = {ui->Edit6, ui->Edit7, ui->Edit8};
    for (int i = 0; i < 3; ++i) {
        if (files[i]->text().trimmed().isEmpty())
            continue;
        DbError error;
        *paths[i] = Attachments::copyInto(files[i]->text().trimmed(), folder, Services::now(), &error);
        if (paths[i]->isEmpty()) {
            Services::info(error.message(), this);
            return;
        }
    }
    PartStore store(dbhouse->adoacccon());
    QString fresh;
    switch (store.insertPart(part, &fresh)) {
    case PartStore::Saved::Duplicate:
        Services::info(QStringLiteral("存在同一产品里存在相同零件编号，不能保存"), this);
        ui->Edit1->setFocus();
        return;
    case PartStore::Saved::NumberTaken:
        // Edit1 follows the fresh number only while it still shows the old proposal. With "A1" in
        // both fields both change; with "X7" in Edit1 only edjh does. Nothing is stored until the
        // user saves again.
        if (ui->Edit1->text() == ui->edjh->text())
            ui->Edit1->setText(fresh);
        // Has to come before edjh is overwritten, since the message takes the old number from it.
        Services::info(DocNumbers::reproposedText(ui->edjh->text(), fresh), this);
        ui->edjh->setText(fresh);
        return;
    case PartStore::Saved::Failed:
        DbFailure::show(QStringLiteral("保存零件"), store.lastDbError(), this);
        return;
    case PartStore::Saved::Done:
        break;
    }
    // Emitted ahead of the message, so a connected list is already reloaded while the message is
    // open.
    emit saved();
    Services::info(QStringLiteral("新增成功"), this);
    // Product, planner and date stay as they are for the next part.
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit9->clear();
    ui->edjh->clear();
    for (QLineEdit *f : files)
        f->clear();
    ui->Edit1->setFocus();
}
