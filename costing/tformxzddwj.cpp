/*
 * Collects a file, a title and a description for a part and hands them to the caller through
 * path(), title() and description(). Nothing is uploaded or checked here, so an accepted dialog
 * can still have an empty path.
 */
#include "costing/tformxzddwj.h"
#include "ui_tformxzddwj.h"
#include "app/helpers/services.h"
#include <QFileInfo>

namespace {
const int DescriptionLength = 250;
}

TFormxzddwj::TFormxzddwj(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxzddwj)
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxzddwj::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = ui->Memo1->toPlainText();
        // setPlainText fires textChanged again, but the cut text is exactly 250 long, so the
        // nested call changes nothing and the recursion ends.
        if (text.size() > DescriptionLength)
            ui->Memo1->setPlainText(text.left(DescriptionLength));
    });
}

TFormxzddwj::~TFormxzddwj() { delete ui; }

void TFormxzddwj::prepare(const QString &cpbh, const QString &partName)
{
    ui->Label1->setText(QStringLiteral("零件名称"));
    ui->ecpbh->setText(cpbh);
    ui->Edit1->setText(partName);
    ui->Edit2->clear();
    ui->Memo1->clear();
    ui->epath->clear();
}

void TFormxzddwj::BitBtn1Click()
{
    const QString chosen = Services::openFileName(this, QStringLiteral("请选择需要需要上传的文件"));
    if (chosen.isEmpty())
        return;
    // The bare file name is only a suggested title; the full path is kept apart in epath, so
    // editing the title does not affect which file is meant.
    ui->Edit2->setText(QFileInfo(chosen).fileName());
    ui->epath->setText(chosen);
}

QString TFormxzddwj::path() const { return ui->epath->text(); }
QString TFormxzddwj::title() const { return ui->Edit2->text().trimmed(); }
QString TFormxzddwj::description() const { return ui->Memo1->toPlainText(); }
