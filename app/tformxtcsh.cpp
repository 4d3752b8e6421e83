/*
 * Runs the emptying of the business data: after a question that defaults to No, it passes the
 * database connection to SystemInit and waits for the result. Success is told and closes the page;
 * an error is shown and leaves it open.
 */
#include "app/tformxtcsh.h"
#include "ui_tformxtcsh.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/system/systeminit.h"
#include "core/data/tdbhouse.h"
#include <QApplication>

TFormxtcsh::TFormxtcsh(QWidget *parent) : QWidget(parent), ui(new Ui::TFormxtcsh)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &TFormxtcsh::initialise);
    connect(ui->spSkinButton2, &QPushButton::clicked, this, &QWidget::close);
}

TFormxtcsh::~TFormxtcsh() { delete ui; }

void TFormxtcsh::initialise()
{
    if (Services::message(this, QMessageBox::Question, QStringLiteral("询问"),
                          QStringLiteral("您确定要初始化吗(点确定数据将全部被清空)？"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DbError error = SystemInit::run(dbhouse->adoacccon());
    // The wait cursor is taken off before the result is examined, so neither the error box nor the
    // success message appears under it.
    QApplication::restoreOverrideCursor();
    if (error.isError()) {
        // one transaction: nothing was emptied
        DbFailure::show(QStringLiteral("系统初始化"), error, this);
        return;
    }
    Services::info(QStringLiteral("数据清除成功！"), this);
    close();
}
