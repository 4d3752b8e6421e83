/*
 * Records a new product or changes a stored one on top of TRecordEditor, which calls the overrides
 * here. A click on the hidden ini button starts a new product: it resets the form and then has a
 * document number generated. m_generatedCode remembers a proposed product code, so that a code
 * taken by another desk is replaced by a fresh proposal, while a typed one is left to the user to
 * change. beforeWrite() copies the attached files into m_copies, and adjustValues() turns those
 * into the path columns.
 */
#include "costing/tformxzcp.h"
#include "ui_tformxzcp.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/data/appconst.h"
#include "core/files/attachments.h"
#include "core/data/clock.h"
#include "core/data/docnumbers.h"
#include "core/costing/productstore.h"
#include "core/data/session.h"
#include "core/reference/staffstore.h"
#include "core/data/tdbhouse.h"
#include "core/system/valueliststore.h"
#include "reference/tformdckhkqw.h"
#include <QDir>
#include <QFileInfo>

namespace {
// Entry i takes the copy of file row i, in the order Edit6, Edit7, Edit8 used by beforeWrite().
const char *const PathColumns[] = {"path", "path2", "path3"};
}

TFormxzcp::TFormxzcp(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzcp)
{
    ui->setupUi(this);
    // the document number and the three file rows are kept out of sight
    for (QWidget *w : std::initializer_list<QWidget *>{ui->edjh, ui->Edit6, ui->Edit7, ui->Edit8, ui->Label12, ui->Label13,
                                                       ui->Label14, ui->BitBtn4, ui->BitBtn5, ui->BitBtn6, ui->ini})
        w->hide();

    using K = Kind;
    // The last three entries have no column: the file rows hold the chosen source paths, while the
    // paths to store come from adjustValues().
    setFields(
        {
            {.column = QStringLiteral("cpbh"),
             .widget = ui->Edit1,
             .kind = K::Text,
             .flags = InsertOnly,
             .required = QStringLiteral("产品编号不能为空！"),
             .enter = 1},
            {.column = QStringLiteral("cpmc"),
             .widget = ui->Edit2,
             .kind = K::Text,
             .required = QStringLiteral("产品名称不能为空！"),
             .enter = 2},
            {.column = QStringLiteral("cplb"), .widget = ui->cblb, .kind = K::Combo, .enter = 3},
            {.column = QStringLiteral("khmc"),
             .widget = ui->Edit3,
             .kind = K::Text,
             .required = QStringLiteral("客户名称不能为空！"),
             .enter = 4},
            {.column = QStringLiteral("ddbh"), .widget = ui->Edit4, .kind = K::Text, .enter = 5},
            {.column = QStringLiteral("bjrq"), .widget = ui->Edit9, .kind = K::Text, .enter = 6},
            {.column = QStringLiteral("jhrq"),
             .widget = ui->Edit5,
             .kind = K::Date,
             .required = QStringLiteral("交货日期不能为空！"),
             .enter = 7},
            {.column = QStringLiteral("ywy"), .widget = ui->cbywy, .kind = K::Combo, .enter = 8},
            {.column = QStringLiteral("zt"), .widget = ui->cbzt, .kind = K::Combo, .enter = 9},
            {.column = QStringLiteral("bzsm"), .widget = ui->Memo1, .kind = K::Text},
            // the save goes by the document number: generated for a new product, kept by a change
            {.column = QStringLiteral("djh"), .widget = ui->edjh, .kind = K::Text, .flags = Key},
            {.widget = ui->Edit6, .kind = K::Text},
            {.widget = ui->Edit7, .kind = K::Text},
            {.widget = ui->Edit8, .kind = K::Text},
        },
        ui->BitBtn1);
    setSaveRules({&ProductStore::table(), {}, QStringLiteral("新增成功！"), QStringLiteral("修改成功！")});
    // the reset first, then the generator gives it its document number as its last step
    connect(ui->ini, &QPushButton::clicked, this, &TFormxzcp::ResetProductEditor);
    // Qt runs slots in the order they were connected, and the reset clears edjh. Set up before the
    // reset, the generator would have its new number wiped.
    setKeyGenerator(ui->ini, [] { return DocNumbers::kindOf(DocNumbers::Doc::ProductDoc); });

    connect(ui->BitBtn7, &QPushButton::clicked, this, &TFormxzcp::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TFormxzcp::BitBtn8Click);
    connect(ui->BitBtn9, &QPushButton::clicked, this, &TFormxzcp::BitBtn9Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit5, ui->BitBtn1); });
    QLineEdit *const files[] = {ui->Edit6, ui->Edit7, ui->Edit8};
    QPushButton *const choosers[] = {ui->BitBtn4, ui->BitBtn5, ui->BitBtn6};
    // The field pointer is captured by value, since the files array is gone by the time a button
    // is clicked.
    for (int i = 0; i < 3; ++i)
        connect(choosers[i], &QPushButton::clicked, this, [this, field = files[i]] {
            const QString chosen = Services::openFileName(this, QStringLiteral("选择文件"));
            if (!chosen.isEmpty())
                field->setText(QDir::toNativeSeparators(chosen));
        });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzcp::~TFormxzcp() { delete ui; }

void TFormxzcp::prepareNew()
{
    TRecordEditor::prepareNew();
    ui->ini->click();
}

// Codes are generated only for a new product. A proposal left from earlier use of the form is
// forgotten, so it cannot be mistaken for one made for this record.
void TFormxzcp::prepareForm(Mode mode)
{
    const bool isNew = mode == Mode::NewRecord;
    ui->BitBtn7->setEnabled(isNew);
    m_generatedCode.clear();
    if (!isNew)   // a new product gets its lists from the reset
        fillLists();
}

void TFormxzcp::clearForNext() { ui->ini->click(); }

void TFormxzcp::ResetProductEditor()
{
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, ui->edjh})
        e->clear();
    ui->Memo1->clear();
    ui->Edit9->setText(Clock::today().toString(AppConst::DateFormat));
    m_generatedCode.clear();
    fillLists();
}

// Reloads the three lists and leaves each without a selection; otherwise the first item could be
// saved as if it had been chosen. A failed read of the categories is reported, but the boxes are
// still refilled.
void TFormxzcp::fillLists()
{
    const QSqlDatabase db = dbhouse->adoacccon();
    ProductStore products(db);
    const QStringList categories = products.categories();
    if (products.lastDbError().isError())
        Services::dbError(products.lastDbError(), this);
    const std::pair<QComboBox *, QStringList> lists[] = {
        {ui->cblb, categories},
        {ui->cbzt, ValueListStore(db).values(ValueListStore::StatusFlag)},
        {ui->cbywy, StaffStore(db).names()},
    };
    for (const auto &[box, items] : lists) {
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

// Puts a proposed code in the field and remembers it in m_generatedCode. Later checks compare the
// two, so a code edited by hand no longer counts as proposed. An empty result is a failure and
// changes nothing.
void TFormxzcp::BitBtn7Click()
{
    DbError error;
    const QString code = NewProductCode(dbhouse->adoacccon(), &error);
    if (code.isEmpty()) {
        Services::dbError(error, this);
        return;
    }
    ui->Edit1->setText(code);
    m_generatedCode = code;
}

void TFormxzcp::BitBtn8Click() { chooseCustomer(false); }

void TFormxzcp::BitBtn9Click() { chooseCustomer(true); }

// "选择客户" offers the dialog only when there is a choice; "添加客户" always offers it, with
// the buttons to add and change customers on the way.
void TFormxzcp::chooseCustomer(bool withEditing)
{
    if (!withEditing) {
        ProductStore store(dbhouse->adoacccon());
        // Two names are enough to tell none, one and several apart: none gives a message, one goes
        // straight into the field, and two lead on to the dialog.
        const QStringList first = store.customerNames(2);
        if (store.lastDbError().isError()) {
            Services::dbError(store.lastDbError(), this);
            return;
        }
        if (first.isEmpty()) {
            Services::info(QStringLiteral("没有找到您需要的记录！"), this);
            ui->Edit3->setFocus();
            return;
        }
        if (first.size() == 1) {
            ui->Edit3->setText(first.first());
            ui->Edit4->setFocus();
            return;
        }
    }
    TFormdckhkqw dialog(this);
    dialog.setEditButtonsVisible(withEditing);
    dialog.offerAll();
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    ui->Edit3->setText(dialog.chosen().khmc);
    ui->Edit4->setFocus();
}

// The trimmed text is written back to the field, so later reads of it get the value without outer
// blanks.
bool TFormxzcp::trimmedNotEmpty(QLineEdit *field, const QString &message)
{
    field->setText(field->text().trimmed());
    if (!field->text().isEmpty())
        return true;
    Services::info(message, this);
    field->setFocus();
    return false;
}

// Returns false where the user has to look at the form again. The files are copied last, after
// every check here that can refuse the save, so a refusal at this point leaves no copies behind.
bool TFormxzcp::beforeWrite()
{
    // codes and customer names are looked up by other windows: compared without blanks
    if (!trimmedNotEmpty(ui->Edit1, QStringLiteral("产品编号不能为空！"))
        || !trimmedNotEmpty(ui->Edit3, QStringLiteral("客户名称不能为空！")))
        return false;
    const QString code = ui->Edit1->text();
    // Applies only to a proposed code left unedited; a typed one is checked by the store during
    // the insert.
    if (mode() == Mode::NewRecord && !m_generatedCode.isEmpty() && code == m_generatedCode) {
        // another desk may have saved a product with the code since it was proposed
        DbError error;
        // Three results are possible: empty means the check failed, the same code means it is
        // still free, and another code means it was taken. In the last case the save stops, so the
        // user sees the new code before it is stored.
        const QString free = DocNumbers::stillFree(dbhouse->adoacccon(), DocNumbers::kindOf(DocNumbers::Doc::ProductCode),
                                                   code, nullptr, &error);
        if (free.isEmpty()) {
            Services::dbError(error, this);
            return false;
        }
        if (free != code) {
            proposeAfresh(code);
            return false;
        }
    }

    // attached files: copied beside the program now; one that cannot be copied is said,
    // and its row stores nothing
    const QLineEdit *const files[] = {ui->Edit6, ui->Edit7, ui->Edit8};
    // One time is taken for all three rows, so their copies share a folder even if midnight passes
    // in between.
    const QDateTime now = Clock::now();
    const QString folder = Attachments::datedFolder(now.date(), code, ui->Edit2->text());
    for (int i = 0; i < 3; ++i) {
        // Cleared on every attempt, so a save repeated after the row was emptied does not store
        // the copy from the attempt before.
        m_copies[i].clear();
        const QString source = files[i]->text();
        if (source.isEmpty())
            continue;
        DbError error;
        m_copies[i] = Attachments::copyInto(QDir::fromNativeSeparators(source), folder, now, &error);
        if (m_copies[i].isEmpty())
            Services::info(QStringLiteral("附件没有复制，它的路径不会保存：%1").arg(error.message()), this);
    }
    return true;
}

void TFormxzcp::adjustValues(QVariantMap &values, bool insert)
{
    values.insert(QStringLiteral("czy"), CurrentOperatorCode);
    // An insert writes all three columns, empty ones included. In a change with only the second
    // row filled, path2 alone is written. A copy that failed also counts as empty, so the earlier
    // path survives it.
    for (int i = 0; i < 3; ++i)
        // a change saved with an empty file row keeps the file stored earlier
        if (insert || !m_copies[i].isEmpty())
            values.insert(QLatin1String(PathColumns[i]), m_copies[i]);
}

std::unique_ptr<RecordStore> TFormxzcp::openStore()
{
    auto store = std::make_unique<ProductStore>(dbhouse->adoacccon());
    // a new product's code is checked again under the numbering lock, inside its insert
    if (mode() == Mode::NewRecord)
        store->setNewCode(ui->Edit1->text());
    return store;
}

// A taken code is handled here, and other errors go to the base class. This covers a code taken
// after beforeWrite() found it free: a proposed one is replaced, and a typed one is kept with the
// focus on it for the user to change.
void TFormxzcp::showStoreError(const RecordStore &store)
{
    const auto *products = dynamic_cast<const ProductStore *>(&store);
    if (!products || !products->codeTaken()) {
        TRecordEditor::showStoreError(store);
        return;
    }
    const QString code = ui->Edit1->text();
    if (!m_generatedCode.isEmpty() && code == m_generatedCode) {
        proposeAfresh(code);
        return;
    }
    Services::info(QStringLiteral("产品编号“%1”已有别的产品使用，请换一个编号。").arg(code), this);
    ui->Edit1->setFocus();
}

// Shared by the check before the write and the refusal by the store. The new code also becomes
// m_generatedCode, so the next save treats it as a proposal again. If no free code can be found,
// the error is shown and the old code stays.
void TFormxzcp::proposeAfresh(const QString &taken)
{
    DbError error;
    const QString free = DocNumbers::stillFree(dbhouse->adoacccon(), DocNumbers::kindOf(DocNumbers::Doc::ProductCode),
                                               taken, nullptr, &error);
    if (free.isEmpty()) {
        Services::dbError(error, this);
        return;
    }
    ui->Edit1->setText(free);
    m_generatedCode = free;
    Services::info(DocNumbers::reproposedText(taken, free), this);
}
