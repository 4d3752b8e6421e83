/*
 * Edits one raw material on top of TRecordEditor: the constructor ties table columns to widgets
 * and sets the save rules, and the overrides fill in what is special to materials. A chosen
 * picture is at first just a path in Edit23. beforeWrite() converts that file into m_jpeg, and
 * openStore() hands the bytes to the store together with the record's texts, so beforeWrite() has
 * to run before openStore(). Both prices are written from a single field.
 */
#include "reference/tformxzclgg.h"
#include "ui_tformxzclgg.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/data/docnumbers.h"
#include "core/reference/materialstore.h"
#include "core/files/picturestore.h"
#include "core/data/tdbhouse.h"
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>

namespace {
const QString PictureFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG (*.jpg *.jpeg);;"
                                             "Bitmap (*.bmp);;Icon (*.ico);;Metafile (*.emf *.wmf)");
}

TFormxzclgg::TFormxzclgg(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzclgg)
{
    ui->setupUi(this);
    ui->hiddenFields->hide();

    using K = Kind;
    // Each entry ties a widget to a column. The last two have no column: Edit23 holds the
    // picture's path and Edit17 a text that openStore() passes along with the picture.
    setFields(
        {
            {.column = QStringLiteral("clmcgg"),
             .widget = ui->Edit1,
             .kind = K::Text,
             .required = QStringLiteral("材料名称及规格不能为空！"),
             .enter = 1},
            {.column = QStringLiteral("pyzjh"), .widget = ui->Edit2, .kind = K::Text, .flags = KeptOnUpdate, .enter = 2},
            {.column = QStringLiteral("dj2"),
             .widget = ui->Edit4,
             .kind = K::Number,
             .required = QStringLiteral("厂内单价不能为空！"),
             .enter = 3},
            {.column = QStringLiteral("drq"),
             .widget = ui->Edit7,
             .kind = K::Date,
             .required = QStringLiteral("登记日期不能为空！"),
             .enter = 4},
            // an empty code is no key: a new material needs one, typed or generated
            {.column = QStringLiteral("clbh"),
             .widget = ui->eclbh,
             .kind = K::Text,
             .flags = Key | InsertOnly,
             .required = QStringLiteral("材料编号不能为空！"),
             .enter = 1},
            {.column = QStringLiteral("zdclbh"), .widget = ui->ezdbh, .kind = K::Text, .flags = InsertOnly | KeptOnUpdate},
            {.column = QStringLiteral("xhgg"), .widget = ui->Edit8, .kind = K::Text},
            {.column = QStringLiteral("dw"), .widget = ui->cbdw, .kind = K::Combo},
            {.column = QStringLiteral("bzsm"), .widget = ui->Memo1, .kind = K::Text},
            {.column = QStringLiteral("dj1"), .widget = ui->Edit3, .kind = K::Number},
            {.column = QStringLiteral("tldj"), .widget = ui->Edit5, .kind = K::Number},
            {.column = QStringLiteral("clbz"), .widget = ui->Edit6, .kind = K::Number},
            {.column = QStringLiteral("xcmmzl"), .widget = ui->Edit9, .kind = K::Number, .flags = KeptOnUpdate | AnyKeys},
            {.column = QStringLiteral("jffs"), .widget = ui->cbjffs, .kind = K::Combo},
            {.widget = ui->Edit23, .kind = K::Text},
            {.widget = ui->Edit17, .kind = K::Text},
        },
        ui->BitBtn1);
    // The values go by position: table, question when the code already exists, messages after an
    // insert and after a change, category table and its caption column.
    setSaveRules({&MaterialStore::table(), QStringLiteral("存在相同的材料编号，您确定要更新此条记录吗？"),
                  QStringLiteral("新增成功！"), QStringLiteral("修改成功！"), QStringLiteral("jf_qybcl"),
                  QStringLiteral("cllb")});
    setMnemonicSource(ui->Edit1, ui->Edit2);
    setKeyGenerator(
        ui->SpeedButton1, [] { return DocNumbers::kindOf(DocNumbers::Doc::MaterialCode); }, ui->ezdbh);

    // F2 … F11 append a symbol to the model-and-size text, whatever field has the focus
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    // One QChar is taken per key, so each symbol must fit in a single UTF-16 unit. The ten symbols
    // use F2 (i = 0) to F11 (i = 9); their order decides which key gives which symbol.
    const QString symbols = QStringLiteral("∥⊥▽±°↗Φδ∠匚");
    for (int i = 0; i < symbols.size(); ++i) {
        auto *a = new QAction(symbols.at(i), this);
        a->setObjectName(QStringLiteral("N%1").arg(i + 1));
        a->setShortcut(QKeySequence(Qt::Key_F2 + i));
        a->setShortcutContext(Qt::WindowShortcut);
        // The symbol is captured by value, so each action keeps its own. It goes to the end of the
        // text, wherever the cursor stands.
        connect(a, &QAction::triggered, this, [this, s = symbols.at(i)] { ui->Edit8->setText(ui->Edit8->text() + s); });
        menu->addAction(a);
        // The shortcut works through the dialog: an action that sits just in a popup menu attached
        // to no widget would not react to its key.
        addAction(a);
    }

    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit7, ui->BitBtn1); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormxzclgg::choosePicture);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormxzclgg::clearPicture);
    connect(ui->ini, &QPushButton::clicked, this, &TFormxzclgg::loadUnits);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzclgg::~TFormxzclgg() { delete ui; }

void TFormxzclgg::prepareForm(Mode mode)
{
    const bool isNew = mode == Mode::NewRecord;
    ui->Label16->setVisible(isNew);
    ui->lblNodeCaption->setVisible(isNew);
    // Done in both modes, so that a path left from the previous record is not saved with this one.
    clearPicture();
    if (!isNew)
        loadUnits();   // before the unit is filled in
}

void TFormxzclgg::loadUnits()
{
    // Adding items to an empty combo box selects the first one, so the selection and the edit text
    // are reset afterwards. The unit shown before is lost, which is why an edit must load the list
    // before its values are filled in.
    ui->cbdw->clear();
    ui->cbdw->addItems(MaterialStore(dbhouse->adoacccon()).units());
    ui->cbdw->setCurrentIndex(-1);
    ui->cbdw->clearEditText();
}

void TFormxzclgg::clearForNext()
{
    // clearPicture() empties the path and the preview but not the converted bytes, so these are
    // dropped here.
    m_jpeg.clear();
    loadUnits();
    clearPicture();
}

void TFormxzclgg::choosePicture()
{
    const QString path = Services::openFileName(this, QString(), QString(), PictureFilter);
    if (path.isEmpty())
        return;
    // Only the path is kept here; the file is read again at save and must still exist then. A file
    // that Qt cannot decode leaves the preview blank, yet its path stays and the save still tries
    // to convert it.
    ui->Edit23->setText(path);
    ui->Image1->setPixmap(QPixmap(path));
}

void TFormxzclgg::clearPicture()
{
    ui->Edit23->clear();
    ui->Image1->clear();
}

bool TFormxzclgg::beforeWrite()
{
    // Dropped first, so that bytes from an earlier attempt cannot go with this record when the
    // path is now empty or the conversion fails. An empty path is valid and means no picture; a
    // folder or a missing file is refused by isFile().
    m_jpeg.clear();
    const QString path = ui->Edit23->text().trimmed();
    if (path.isEmpty())
        return true;
    if (!QFileInfo(path).isFile()) {
        Services::info(QStringLiteral("图片文件不存在：%1").arg(path), this);
        ui->Edit23->setFocus();
        return false;
    }
    DbError error;
    if (!PictureStore::fileToJpeg(path, &m_jpeg, &error)) {
        Services::error(error.message(), this);
        return false;
    }
    return true;
}

// Applies to inserts and updates alike and replaces whatever Edit3 supplied for dj1: with 12.5 in
// Edit4, both dj2 and dj1 are written as 12.5.
void TFormxzclgg::adjustValues(QVariantMap &values, bool)
{
    values.insert(QStringLiteral("dj1"), values.value(QStringLiteral("dj2")));   // the outside price follows
}

std::unique_ptr<RecordStore> TFormxzclgg::openStore()
{
    MaterialStore::Picture picture;
    // Without converted bytes the picture stays default-constructed.
    if (!m_jpeg.isEmpty())
        picture = {m_jpeg, ui->eclbh->text().trimmed(), ui->Edit1->text().trimmed(), ui->Edit17->text().trimmed()};
    return std::make_unique<MaterialStore>(dbhouse->adoacccon(), picture);
}
