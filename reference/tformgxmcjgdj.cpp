/*
 * Shows process prices by category or by a name search and opens the editor for them. A
 * TNameLookup feeds the name box, and a TCategoryBrowser, given the widgets and callbacks, runs
 * the tree, the list and the buttons. The box is prepared first because the browser's initial list
 * is a search on it. Saves in the editor come back as a refresh of the browser.
 */
#include "reference/tformgxmcjgdj.h"
#include "ui_tformgxmcjgdj.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tnamelookup.h"
#include "core/reference/processlist.h"
#include "core/reference/processstore.h"
#include "core/data/tdbhouse.h"
#include "reference/tformxzjgdj.h"

TFormgxmcjgdj::TFormgxmcjgdj(QWidget *parent) : QWidget(parent), ui(new Ui::TFormgxmcjgdj)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    ui->dbgrid1->setColumns({
        {.field = QStringLiteral("gxmc"), .caption = QStringLiteral("工序名称"), .width = 200},
        {.field = QStringLiteral("dj2"), .caption = QStringLiteral("加工单价")},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("加工费计量单位"), .width = 110},
        {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注说明"), .width = 220},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("名称助记符")},
    });
    // the names the typed text leads to, read as it changes: never every process
    const QString all = QStringLiteral("所有");
    // Each lookup builds a ProcessStore on the connection current at that moment, and `limit` caps
    // how many names it returns.
    auto *names =
        new TNameLookup(ui->ComboBox1,
                        [](const QString &typed,
                           int limit) { return ProcessStore(dbhouse->adoacccon()).namesStartingWith(typed, limit); },
                        {all});
    // An empty text fills the box before anything is typed; index 0 can only be selected once the
    // box has entries.
    names->refill(QString());
    ui->ComboBox1->setCurrentIndex(0);

    TCategoryBrowser::Options o;
    o.categoryTable = ProcessList::CategoryTable;
    o.list = ProcessList::source();
    o.tree = ui->tree1;
    o.grid = ui->dbgrid1;
    o.nodeLabels = {ui->lblNodeCaption, ui->lblNodeIndex, ui->lblParentCaption, ui->lblParentIndex};
    o.statusBar = ui->sb1;
    o.searchField = ui->ComboBox1;
    // The same string the lookup was given, so the entry in the box and the word the browser
    // compares with cannot drift apart.
    o.searchAll = all;
    o.buttons.search = ui->BitBtn1;
    o.buttons.newRecord = ui->BitBtn2;
    o.buttons.edit = ui->BitBtn3;
    o.buttons.deleteRow = ui->BitBtn4;
    o.buttons.exportList = ui->BitBtn5;
    o.buttons.expand = ui->BitBtn8;
    o.buttons.collapse = ui->BitBtn9;
    o.buttons.close = ui->BitBtn6;
    o.categoryCommands = true;
    o.initialList = TCategoryBrowser::InitialList::Search;
    o.expandDelayMs = 300;
    o.reconnectBeforeNew = true;
    // Both commands share openEditor(): a null row means a new process, otherwise the row is the
    // one to change and is only lent for the call.
    o.openNew = [this](const TCategorySelection &s) { openEditor(s, nullptr); };
    o.openEdit = [this](const TCategorySelection &s, const QSqlRecord &row) { openEditor(s, &row); };
    o.deleteQuestion = QStringLiteral("您确定要删除选择的这条记录吗？");
    o.afterDelete = TCategoryBrowser::AfterDelete::Search;
    m_browser = new TCategoryBrowser(this, o);
}

TFormgxmcjgdj::~TFormgxmcjgdj() { delete ui; }

void TFormgxmcjgdj::openEditor(const TCategorySelection &s, const QSqlRecord *row)
{
    TFormxzjgdj editor(this);
    // The category is set before either prepare call, for new and existing processes alike.
    editor.setCategory(s);
    if (row)
        editor.prepareEdit(*row);
    else
        editor.prepareNew();
    // Must precede execDialog(), since the save happens while the dialog runs.
    connect(&editor, &TFormxzjgdj::saved, m_browser, &TCategoryBrowser::refresh);
    Services::execDialog(&editor);
}
