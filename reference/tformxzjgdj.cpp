/*
 * Edits one process with its prices, unit and note on top of TRecordEditor. Four yes/no lists
 * stand outside the field table: prepareEdit() loads them from the row, their signals adjust one
 * another and rewrite the note in Edit5, and adjustValues() writes two of them back. prepareEdit()
 * also remembers the row's iid and name, which beforeWrite() and adjustValues() need to tell a
 * rename from a plain change.
 */
#include "reference/tformxzjgdj.h"
#include "ui_tformxzjgdj.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/reference/processlist.h"
#include "core/reference/processstore.h"
#include "core/data/tabledesc.h"
#include "core/data/tdbhouse.h"

namespace {
// These must equal the entries of the yes/no lists, as they are compared with the current text and
// looked up by findText().
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");
}

TFormxzjgdj::TFormxzjgdj(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzjgdj)
{
    ui->setupUi(this);
    ui->hiddenFields->hide();
    // Done before the signals are connected, so no hint is written while the form is being built.
    for (QComboBox *c : {ui->ComboBox2, ui->ComboBox3, ui->ComboBox4, ui->ComboBox5})
        c->setCurrentIndex(-1);
    setFields(
        {
            {.column = QStringLiteral("gxmc"),
             .widget = ui->Edit8,
             .kind = Kind::Text,
             .flags = Key,
             .required = QStringLiteral("工序名称不能为空！")},
            {.column = QStringLiteral("pyzjh"), .widget = ui->Edit1, .kind = Kind::Text, .flags = KeptOnUpdate, .enter = 1},
            {.column = QStringLiteral("dj1"), .widget = ui->Edit2, .kind = Kind::Number},
            {.column = QStringLiteral("dj2"), .widget = ui->Edit3, .kind = Kind::Number, .enter = 2},
            {.column = QStringLiteral("dw"), .widget = ui->cbdw, .kind = Kind::Combo},
            {.column = QStringLiteral("bzsm"), .widget = ui->Edit5, .kind = Kind::Text, .enter = 3},
            {.column = QStringLiteral("drq"),
             .widget = ui->Edit4,
             .kind = Kind::Date,
             .required = QStringLiteral("日期不能为空！"),
             .enter = 4},
            {.column = QStringLiteral("dldj"), .widget = ui->Edit6, .kind = Kind::Number},
            {.column = QStringLiteral("jxdj"), .widget = ui->Edit7, .kind = Kind::Number},
            {.column = QStringLiteral("jgfs"), .widget = ui->cbjgfs, .kind = Kind::Combo},
        },
        ui->BitBtn2);
    SaveRules rules;
    rules.table = &ProcessStore::table();
    rules.question = QStringLiteral("存在相同的材料编号，您确定要更新此条记录吗？");
    rules.categoryTable = ProcessList::CategoryTable;
    rules.captionColumn = QStringLiteral("mclb");
    setSaveRules(rules);
    setMnemonicSource(ui->Edit8, ui->Edit1);

    // the yes/no lists move each other and the price hint
    connect(ui->ComboBox2, &QComboBox::currentIndexChanged, this, &TFormxzjgdj::writeHint);
    // "是" here forces ComboBox2 to "是" and ComboBox4 to "否", each of which runs its own handler
    // first. The chain ends because a list changed to "否" moves no other list. The closing
    // writeHint() sees the final state of all three.
    connect(ui->ComboBox3, &QComboBox::currentIndexChanged, this, [this] {
        if (ui->ComboBox3->currentText() == Yes) {
            setYesNo(ui->ComboBox2, Yes);
            setYesNo(ui->ComboBox4, No);
        }
        writeHint();
    });
    connect(ui->ComboBox4, &QComboBox::currentIndexChanged, this, [this] {
        if (ui->ComboBox4->currentText() == Yes)
            setYesNo(ui->ComboBox3, No);
        writeHint();
    });
    // No hint call is needed: if ComboBox2 changes, its own handler writes one.
    connect(ui->ComboBox5, &QComboBox::currentIndexChanged, this, [this] {
        if (ui->ComboBox5->currentText() == Yes)
            setYesNo(ui->ComboBox2, No);
    });
    connect(ui->com, &QPushButton::clicked, this, &TFormxzjgdj::writeHint);
    connect(ui->ini, &QPushButton::clicked, this, &TFormxzjgdj::loadUnits);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit4, ui->BitBtn2); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzjgdj::~TFormxzjgdj() { delete ui; }

// A text that is not in the list gives -1, so nothing is selected.
void TFormxzjgdj::setYesNo(QComboBox *list, const QString &text) { list->setCurrentIndex(list->findText(text)); }

QString TFormxzjgdj::priceHint(const QString &byWeight, const QString &heat, const QString &surface)
{
    // Later tests win over earlier ones: surface over heat over weight. Weight and heat both "是"
    // give the heat text. With surface "是", the price is per 平方分米 if byWeight is exactly "否"; an
    // unselected list passes an empty text and so gets the per-Kg wording. With no "是" at all the
    // result is empty.
    QString hint;
    if (byWeight == Yes)
        hint = QStringLiteral("按重量算费用,单价录入XX元/Kg");
    if (heat == Yes)
        hint = QStringLiteral("热处理工序,单价录入XX元/Kg");
    if (surface == Yes)
        hint = byWeight != No ? QStringLiteral("表面处理工序,单价录入XX元/Kg")
                              : QStringLiteral("表面处理,单价录入XX元/平方分米");
    return hint;
}

void TFormxzjgdj::writeHint()
{
    const QString hint =
        priceHint(ui->ComboBox2->currentText(), ui->ComboBox3->currentText(), ui->ComboBox4->currentText());
    // An empty hint leaves the note alone, so setting a list back to "否" does not remove a hint
    // written earlier.
    if (!hint.isEmpty())
        ui->Edit5->setText(hint);
}

void TFormxzjgdj::loadUnits()
{
    ui->cbdw->clear();
    ui->cbdw->addItems(ProcessStore(dbhouse->adoacccon()).units());
    ui->cbdw->setCurrentIndex(-1);
    ui->cbdw->clearEditText();
}

void TFormxzjgdj::prepareForm(Mode mode)
{
    // Leaves the unit blank, so it must come before a row's unit is filled in.
    loadUnits();
    ui->Label12->setVisible(mode == Mode::NewRecord);
    ui->lblNodeCaption->setVisible(mode == Mode::NewRecord);
}

void TFormxzjgdj::prepareNew()
{
    TRecordEditor::prepareNew();
    // Clears what an earlier edit left behind, so that no old row counts as the one being edited.
    m_editIid = 0;
    m_loadedName.clear();
    for (QComboBox *c : {ui->ComboBox2, ui->ComboBox3, ui->ComboBox4})
        setYesNo(c, No);
    ui->ComboBox5->setCurrentIndex(-1);
}

void TFormxzjgdj::prepareEdit(const QSqlRecord &row)
{
    TRecordEditor::prepareEdit(row);
    m_editIid = row.value(QStringLiteral("iid")).toInt();
    // Taken from the field after the base class has filled it, so the later comparison is between
    // two texts of the same widget.
    m_loadedName = ui->Edit8->text();
    for (QComboBox *c : {ui->ComboBox2, ui->ComboBox3, ui->ComboBox4, ui->ComboBox5}) {
        // Signals are blocked so that this reset writes no hint. From -1, each list then changes
        // when its flag is set, and its handler runs.
        const QSignalBlocker quiet(c);
        c->setCurrentIndex(-1);
    }
    // after the note, as the list hands them over: a flag's hint rewrites the note
    const auto flag = [&row](const char *column) { return BoolFromDb(row.value(QLatin1String(column))) ? Yes : No; };
    // The order matters, since a later "是" can overrule an earlier flag. With sfzl and sfag both
    // true, ComboBox2 first becomes "是" and is then set to "否" by ComboBox5. A true sfrcl likewise
    // turns ComboBox2 to "是" even when sfzl is false.
    setYesNo(ui->ComboBox2, flag("sfzl"));
    setYesNo(ui->ComboBox3, flag("sfrcl"));
    setYesNo(ui->ComboBox4, flag("sfbmcl"));
    setYesNo(ui->ComboBox5, flag("sfag"));
}

bool TFormxzjgdj::beforeWrite()
{
    // A new process with a known name is left to the question in the save rules.
    if (mode() != Mode::EditRecord)
        return true;
    // an edit may rename its process, but not to another process's name
    const QString name = ui->Edit8->text();
    if (name.isEmpty()) {
        Services::info(QStringLiteral("工序名称不能为空！"), this);
        ui->Edit8->setFocus();
        return false;
    }
    ProcessStore store(dbhouse->adoacccon());
    // Negative means that the lookup failed, 0 that the name is free, otherwise it is the iid of
    // the process with that name. When iid 5 is edited, 0 and 5 pass and 8 is refused.
    const int other = store.iidByName(name);
    if (other < 0) {
        DbFailure::show(QStringLiteral("查找工序"), store.lastDbError(), this);
        return false;
    }
    if (other > 0 && other != m_editIid) {
        Services::info(NameTaken.arg(name), this);
        ui->Edit8->setFocus();
        return false;
    }
    return true;
}

void TFormxzjgdj::adjustValues(QVariantMap &values, bool insert)
{
    // Replaces whatever Edit2 supplied for dj1, so both prices are always equal after a save.
    values.insert(QStringLiteral("dj1"), values.value(QStringLiteral("dj2")));
    // A list with nothing selected counts as false, here and in the next line.
    values.insert(QStringLiteral("sfrcl"), ui->ComboBox3->currentText() == Yes);
    values.insert(QStringLiteral("sfbmcl"), ui->ComboBox4->currentText() == Yes);
    if (insert) {
        // a new process is charged neither by weight nor by count alone; an update keeps both
        values.insert(QStringLiteral("sfzl"), false);
        values.insert(QStringLiteral("sfag"), false);
    } else if (mode() == Mode::EditRecord && ui->Edit8->text() != m_loadedName) {
        // pyzjh is marked KeptOnUpdate in the field table, so a rename has to put it in explicitly
        // or the old mnemonic would stay with the new name. With the name unchanged, neither is
        // added here.
        values.insert(QStringLiteral("gxmc"), ui->Edit8->text());
        values.insert(QStringLiteral("pyzjh"), ui->Edit1->text());
    }
}

void TFormxzjgdj::clearForNext()
{
    // Empties the unit too, so the next process starts without one.
    loadUnits();
    for (QComboBox *c : {ui->ComboBox2, ui->ComboBox3, ui->ComboBox4})
        c->setCurrentIndex(-1);
}
