/*
 * Enters and changes purchased parts through TRecordEditor: the constructor hands the base a table
 * tying form fields to columns, the save rules, the mnemonic pair and the key generator, and the
 * overrides supply what is particular to this record. openStore keeps a plain pointer to the store
 * it returns, and adjustValues uses it on an insert to pass on the supplier's contact data. The
 * date also travels between two hooks: beforeWrite notes it and clearForNext puts it back.
 */
#include "reference/tformxzwgj.h"
#include "ui_tformxzwgj.h"
#include "app/helpers/tbrdateform.h"
#include "core/data/docnumbers.h"
#include "core/reference/purchasedpartstore.h"
#include "core/data/tdbhouse.h"
#include "reference/tformdcgys.h"

TFormxzwgj::TFormxzwgj(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzwgj)
{
    ui->setupUi(this);
    ui->hiddenFields->hide();

    using K = Kind;
    // The enter numbers run from 1 to 11 without gap or repeat, so a field added in between means
    // renumbering those after it; gg and zdbh carry none.
    setFields(
        {
            {.column = QStringLiteral("wlbh"),
             .widget = ui->Edit1,
             .kind = K::Text,
             .flags = Key | InsertOnly,
             .required = QStringLiteral("物料编号不能为空！"),
             .enter = 1},
            {.column = QStringLiteral("wlmc"),
             .widget = ui->Edit2,
             .kind = K::Text,
             .required = QStringLiteral("物料名称不能为空！"),
             .enter = 2},
            {.column = QStringLiteral("pyzjh"), .widget = ui->Edit12, .kind = K::Text, .enter = 3},
            {.column = QStringLiteral("xh"), .widget = ui->Edit3, .kind = K::Text, .enter = 4},
            {.column = QStringLiteral("dw"), .widget = ui->Edit5, .kind = K::Text, .enter = 5},
            {.column = QStringLiteral("dj"), .widget = ui->Edit6, .kind = K::Number, .enter = 6},
            {.column = QStringLiteral("gysmc"), .widget = ui->Edit7, .kind = K::Text, .enter = 7},
            {.column = QStringLiteral("lxr"), .widget = ui->Edit8, .kind = K::Text, .enter = 8},
            {.column = QStringLiteral("lxdh"), .widget = ui->Edit9, .kind = K::Text, .enter = 9},
            {.column = QStringLiteral("czhm"), .widget = ui->Edit10, .kind = K::Text, .enter = 10},
            {.column = QStringLiteral("drq"),
             .widget = ui->Edit11,
             .kind = K::Date,
             .required = QStringLiteral("日期不能为空！"),
             .enter = 11},
            {.column = QStringLiteral("gg"), .widget = ui->Edit4, .kind = K::Text},
            {.column = QStringLiteral("zdbh"), .widget = ui->ezdbh, .kind = K::Text, .flags = InsertOnly | KeptOnUpdate},
        },
        ui->BitBtn2);
    setSaveRules({&PurchasedPartStore::table(), QStringLiteral("存在相同的外购件编号，您确定要更新此条记录吗？"),
                  QStringLiteral("新增成功！"), QStringLiteral("修改成功！"), PurchasedPartStore::CategoryTable,
                  QStringLiteral("wgjlb")});
    setMnemonicSource(ui->Edit2, ui->Edit12);
    // The number kind is looked up inside the lambda, so at each call of the generator and not
    // once at construction.
    setKeyGenerator(
        ui->SpeedButton1, [] { return DocNumbers::kindOf(DocNumbers::Doc::PurchasedPart); }, ui->ezdbh);

    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit11, ui->BitBtn2); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormxzwgj::chooseSupplier);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzwgj::~TFormxzwgj() { delete ui; }

void TFormxzwgj::prepareForm(Mode mode)
{
    const bool isNew = mode == Mode::NewRecord;
    ui->Label16->setVisible(isNew);
    ui->lblNodeCaption->setVisible(isNew);
}

void TFormxzwgj::chooseSupplier()
{
    TFormdcgys list(this);
    // The trimmed name decides the outcome. NoMatch leaves that name standing and moves on to the
    // contact field, so a supplier who is not on the list can be typed by hand.
    switch (list.pickOne(ui->Edit7->text().trimmed())) {
    case TPickList::Outcome::NoMatch:
        ui->Edit8->setFocus();
        break;
    case TPickList::Outcome::Chosen: {
        // All four fields are overwritten, including contact data typed before; a value that is
        // empty in the list empties its field.
        const SupplierStore::Supplier s = list.chosen();
        ui->Edit7->setText(s.gysmc);
        ui->Edit8->setText(s.lxr);
        ui->Edit9->setText(s.lxdh);
        ui->Edit10->setText(s.czhm);
        ui->Edit11->setFocus();
        break;
    }
    // Neither outcome touches the form, so what was typed stays.
    case TPickList::Outcome::Failed:
    case TPickList::Outcome::Cancelled:
        break;
    }
}

bool TFormxzwgj::beforeWrite()
{
    m_date = ui->Edit11->text();
    return true;
}

void TFormxzwgj::clearForNext()
{
    // the next part of the same delivery: same day, same category
    ui->Edit11->setText(m_date);
}

void TFormxzwgj::adjustValues(QVariantMap &values, bool insert)
{
    // the supplier's name is its key in the supplier list
    const QString supplier = values.value(QStringLiteral("gysmc")).toString().trimmed();
    // insert replaces the value already held under this key, so the record gets the trimmed name
    // too: " 恒达 " is written as "恒达".
    values.insert(QStringLiteral("gysmc"), supplier);
    // Only an insert hands the supplier over; a changed part leaves m_store unused. The contact
    // values go on as they were typed, without trimming.
    if (insert && m_store)
        m_store->setSupplier({supplier, values.value(QStringLiteral("lxr")).toString(),
                              values.value(QStringLiteral("lxdh")).toString(),
                              values.value(QStringLiteral("czhm")).toString()});
}

std::unique_ptr<RecordStore> TFormxzwgj::openStore()
{
    // The caller owns the store; m_store only borrows it and may be used no longer than the caller
    // keeps it.
    auto store = std::make_unique<PurchasedPartStore>(dbhouse->adoacccon());
    m_store = store.get();
    return store;
}
