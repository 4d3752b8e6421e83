/*
 * Offers an import for each of several reference lists through one path. The constructor pairs
 * buttons with lists and link labels with templates in two tables, and each pair gets a lambda
 * that carries its value. importList() then asks the list's question, has a workbook chosen and
 * passes its cells to ReferenceImport::run().
 */
#include "reference/tformdyzl.h"
#include "ui_tformdyzl.h"
#include "app/helpers/importprogress.h"
#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/data/tdbhouse.h"
#include "core/files/workbookreader.h"

TFormdyzl::TFormdyzl(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdyzl)
{
    ui->setupUi(this);
    // only the process terms are offered; the other imports stay behind hidden buttons
    for (QWidget *w : std::initializer_list<QWidget *>{ui->spSkinButton1, ui->Label1, ui->spSkinButton2, ui->Label2,
                                                       ui->spSkinButton3, ui->Label3, ui->spSkinButton4, ui->Label4})
        w->hide();
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    using L = ReferenceImport::List;
    // The hidden buttons are wired as well, so showing one with its label is enough to offer its
    // import. spSkinButton5 is absent because it closes the dialog.
    const std::pair<QPushButton *, L> imports[] = {{ui->spSkinButton1, L::Materials},
                                                   {ui->spSkinButton2, L::Processes},
                                                   {ui->spSkinButton3, L::PurchasedParts},
                                                   {ui->spSkinButton4, L::SpecialSteel},
                                                   {ui->spSkinButton6, L::ProcessTerms}};
    // The init-capture gives each lambda its own copy of the value, which must outlive the loop
    // and the local table.
    for (const auto &[button, list] : imports)
        connect(button, &QPushButton::clicked, this, [this, list = list] { importList(list); });
    using I = ImportLayout::Import;
    // Templates have an enum of their own: the terms are List::ProcessTerms above but
    // Import::TermsList here, not the Import::ProcessTerms that TFormdrgys8 opens.
    const std::pair<QLabel *, I> links[] = {{ui->Label1, I::Materials},
                                            {ui->Label2, I::Processes},
                                            {ui->Label3, I::PurchasedParts},
                                            {ui->Label4, I::SpecialSteel},
                                            {ui->Label7, I::TermsList}};
    for (const auto &[link, sheet] : links)
        connect(link, &QLabel::linkActivated, this, [this, sheet = sheet] { openTemplates(sheet); });
    connect(ui->spSkinButton5, &QPushButton::clicked, this, &QDialog::reject);
}

TFormdyzl::~TFormdyzl() { delete ui; }

QString TFormdyzl::question(ReferenceImport::List list)
{
    using L = ReferenceImport::List;
    switch (list) {
    case L::Materials:
        return QStringLiteral("您确定要导入原材料及价格定义表吗，如果是，则原有的客户信息数据会被覆盖");
    case L::Processes:
        return QStringLiteral("您确定要导入原工序名称及加工单价明细表吗，如果是，则原有的客户信息数据会被覆盖");
    case L::PurchasedParts:
        return QStringLiteral("您确定要导入外购件信息库清单吗，如果是，则原有的信息数据会被覆盖");
    case L::SpecialSteel:
        return QStringLiteral("您确定要导入特殊钢信息表吗，如果是，则原有的信息数据会被覆盖");
    case L::ProcessTerms:
        return QStringLiteral("您确定要导入工艺工序术语信息表吗，如果是，则原有的信息数据会被覆盖");
    }
    // Reached only by a value that has no case; a new list needs its own question above, or the
    // operator is asked an empty one.
    return {};
}

void TFormdyzl::openTemplates(ImportLayout::Import sheet) { OpenImportTemplates(sheet, this); }

void TFormdyzl::importList(ReferenceImport::List list)
{
    // Asked before the file dialog, so a refusal ends the import before a workbook is opened.
    if (!Services::ask(question(list), QStringLiteral("询问"), this))
        return;
    WorkbookReader book;
    if (!ChooseImportWorkbook(this, &book))
        return;
    const ReferenceImport::Sheet sheet{book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }};
    // The dialog stays open after the run, so another import can follow; the lambda uses `sheet`,
    // and through it `book`, by reference while RunImport() works.
    RunImport(this, ui->pg1, book.rowCount(), [&](const ImportFeedback &feedback) {
        return ReferenceImport::run(dbhouse->adoacccon(), list, sheet, Services::today(), feedback);
    });
}
