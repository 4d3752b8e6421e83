/*
 * Edits one customer on top of TRecordEditor, for a new entry or for a change of a given row.
 * run() is the entry for openers: it builds the editor, prepares it for one of the two modes and
 * refreshes the browser after each save. The two modes treat a code that already exists
 * differently: a new customer leads to a question through the save rules, while for a change
 * beforeWrite() refuses a code owned by someone else. adjustValues() then adds the values that the
 * field table does not cover.
 */
#include "reference/tformxzddkh.h"
#include "ui_tformxzddkh.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/reference/customerstore.h"
#include "core/data/dbaccess.h"
#include "core/data/docnumbers.h"
#include "core/data/pinyin.h"
#include "core/data/tdbhouse.h"

namespace {
const int NoteLength = 252;
}

TFormxzddkh::TFormxzddkh(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzddkh)
{
    ui->setupUi(this);
    ui->hiddenFields->hide();

    using K = Kind;
    setFields(
        {
            {.column = QStringLiteral("khbh"),
             .widget = ui->Edit1,
             .kind = K::Text,
             .flags = Key,
             .required = QStringLiteral("客户编号不能为空！"),
             .enter = 1},
            // products name their customer: the same name however it was typed or imported
            {.column = QStringLiteral("khmc"),
             .widget = ui->Edit2,
             .kind = K::Text,
             .flags = Trimmed,
             .required = QStringLiteral("客户名称不能为空！"),
             .enter = 2},
            {.column = QStringLiteral("lxr"), .widget = ui->Edit3, .kind = K::Text, .enter = 3},
            {.column = QStringLiteral("khdz"), .widget = ui->Edit4, .kind = K::Text, .enter = 4},
            {.column = QStringLiteral("lxdh"), .widget = ui->Edit5, .kind = K::Text, .enter = 5},
            {.column = QStringLiteral("czhm"), .widget = ui->Edit6, .kind = K::Text, .enter = 6},
            {.column = QStringLiteral("bzsm"), .widget = ui->Memo1, .kind = K::Text},
            // not on the form: a change leaves what is stored
            {.column = QStringLiteral("khyh"), .widget = ui->Edit7, .kind = K::Text, .flags = KeptOnUpdate},
            {.column = QStringLiteral("gszh"), .widget = ui->Edit8, .kind = K::Text, .flags = KeptOnUpdate},
            {.column = QStringLiteral("gssh"), .widget = ui->Edit9, .kind = K::Text, .flags = KeptOnUpdate},
            {.column = QStringLiteral("jf"), .widget = ui->Edit10, .kind = K::Number, .flags = KeptOnUpdate},
            {.column = QStringLiteral("zdkhbh"), .widget = ui->ezdbh, .kind = K::Text, .flags = KeptOnUpdate},
        },
        ui->BitBtn1);
    // A starting value; prepareForm() replaces these rules to suit the mode.
    setSaveRules(rules(Mode::NewRecord));
    setKeyGenerator(
        ui->SpeedButton1, [] { return DocNumbers::kindOf(DocNumbers::Doc::Customer); }, ui->ezdbh);

    // a field takes no more than its column
    const QHash<QString, int> widths = DbAccess::textWidths(dbhouse->adoacccon(), CustomerStore::table().name());
    const QList<QPair<QLineEdit *, const char *>> columns{
        {ui->Edit1, "khbh"}, {ui->Edit2, "khmc"}, {ui->Edit3, "lxr"},  {ui->Edit4, "khdz"}, {ui->Edit5, "lxdh"},
        {ui->Edit6, "czhm"}, {ui->Edit7, "khyh"}, {ui->Edit8, "gszh"}, {ui->Edit9, "gssh"}, {ui->ezdbh, "zdkhbh"}};
    // A column without a known width gives 0 here, and its field then keeps the default limit.
    for (const auto &[edit, column] : columns)
        if (const int width = widths.value(QLatin1String(column)); width > 0)
            edit->setMaxLength(width);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText() emits textChanged again, but the text then has exactly NoteLength
        // characters, so the nested call does nothing. A pasted note of 300 is cut to 252. The
        // cursor is moved because setPlainText() puts it back at the start.
        if (ui->Memo1->toPlainText().size() > NoteLength) {
            ui->Memo1->setPlainText(ui->Memo1->toPlainText().left(NoteLength));
            ui->Memo1->moveCursor(QTextCursor::End);
        }
    });
    connect(ui->ini, &QPushButton::clicked, this, &TRecordEditor::prepareNew);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzddkh::~TFormxzddkh() { delete ui; }

void TFormxzddkh::run(QWidget *opener, TCategoryBrowser *browser, const TCategorySelection &s, const QSqlRecord *row,
                      bool categoryShownOnEdit)
{
    // The editor lives on the stack, so its connection to the browser ends with this call. The
    // category flag has to be set before the form is prepared, as prepareForm() reads it.
    TFormxzddkh editor(opener);
    editor.setCategoryShownOnEdit(categoryShownOnEdit);
    editor.setCategory(s);
    if (row)
        editor.prepareEdit(*row);
    else
        editor.prepareNew();
    connect(&editor, &TRecordEditor::saved, browser, &TCategoryBrowser::refresh);
    Services::execDialog(&editor);
}

// A change saves without asking; a new customer whose code exists asks before updating it.
TRecordEditor::SaveRules TFormxzddkh::rules(Mode mode)
{
    // The question can be empty for a change because beforeWrite() has by then turned away a code
    // that belongs to another customer.
    return {&CustomerStore::table(),
            mode == Mode::NewRecord ? QStringLiteral("存在相同的客户编号，您确定要更新此条记录吗？") : QString(),
            QStringLiteral("新增成功！"),
            QStringLiteral("修改成功！"),
            CustomerStore::CategoryTable,
            QStringLiteral("lb")};
}

void TFormxzddkh::prepareForm(Mode mode)
{
    // Set on each preparation, since the "ini" button can turn an editor opened for a change into
    // one for a new customer.
    setSaveRules(rules(mode));
    const bool shown = mode == Mode::NewRecord || m_categoryShownOnEdit;
    ui->Label15->setVisible(shown);
    ui->lblNodeCaption->setVisible(shown);
}

bool TFormxzddkh::beforeWrite()
{
    // For a new customer an existing code is no error here; the question in the save rules deals
    // with it.
    if (mode() != Mode::EditRecord)
        return true;
    // a change may give the customer another code, but not one that another customer has
    const QString code = ui->Edit1->text();
    if (code.isEmpty()) {
        Services::info(QStringLiteral("客户编号不能为空！"), this);
        ui->Edit1->setFocus();
        return false;
    }
    CustomerStore store(dbhouse->adoacccon());
    // iidByCode() gives a negative number on a database error, 0 when the code is free, and
    // otherwise the owner's iid. When customer 7 is edited, 0 and 7 pass while 12 is refused. The
    // store is kept in a variable because its last error is read afterwards.
    const int owner = store.iidByCode(code);
    if (owner < 0) {
        Services::dbError(store.lastDbError(), this);
        return false;
    }
    if (owner > 0 && owner != editedIid()) {
        Services::info(QStringLiteral("客户编号“%1”已被其他客户使用，请换一个编号。").arg(code), this);
        ui->Edit1->setFocus();
        return false;
    }
    return true;
}

void TFormxzddkh::adjustValues(QVariantMap &values, bool insert)
{
    // Derived from the name at each save, so the stored value follows a changed name.
    values.insert(QStringLiteral("pyzjh"), pyzjh(ui->Edit2->text()));
    // Both tests are needed: a new entry that the user agreed to save over an existing customer is
    // an update as well, but its code is the one already stored. Only a real change may carry a
    // new code.
    if (!insert && mode() == Mode::EditRecord)
        values.insert(QStringLiteral("khbh"), ui->Edit1->text());
}

std::unique_ptr<RecordStore> TFormxzddkh::openStore() { return std::make_unique<CustomerStore>(dbhouse->adoacccon()); }
