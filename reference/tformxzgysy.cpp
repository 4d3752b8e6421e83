#include "reference/tformxzgysy.h"
#include "ui_tformxzgysy.h"
#include "app/helpers/services.h"
#include "app/helpers/tbrdateform.h"
#include "core/appconst.h"
#include "app/helpers/dbfailure.h"
#include "core/dberror.h"
#include "core/processtermstore.h"
#include "core/tdbhouse.h"

TFormxzgysy::TFormxzgysy(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzgysy)
{
    ui->setupUi(this);
    for (QWidget *w : {static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->Edit3),
                       static_cast<QWidget *>(ui->BitBtn1)})
        w->hide();
    addRequired(ui->ComboBox1, QStringLiteral("工序名称不能为空！"));
    addRequired(ui->Edit1, QStringLiteral("工艺术语不能为空！"));
    addRequired(ui->Edit3, QStringLiteral("日期不能为空！"));
    setMnemonicSource(ui->Edit1, ui->Edit2);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit3, ui->BitBtn2); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormxzgysy::save);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzgysy::~TFormxzgysy() { delete ui; }

void TFormxzgysy::prepare(const QStringList &processNames)
{
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(processNames);
    ui->ComboBox1->setCurrentIndex(-1);
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->setText(Services::today().toString(AppConst::DateFormat));
}

void TFormxzgysy::save()
{
    if (!validateFields())
        return;
    const QString gxmc = ui->ComboBox1->currentText();
    // the term is a key with the process name: taken as it reads, without outer blanks
    const QString gysy = ui->Edit1->text().trimmed();
    if (gysy.isEmpty()) {
        Services::info(QStringLiteral("工艺术语不能为空！"), this);
        return;
    }
    ProcessTermStore store(dbhouse->adoacccon());
    // the day it is written, whatever the hidden date field holds
    if (store.exists(gxmc, gysy) || !store.add(gxmc, gysy, ui->Edit2->text(), Services::today())) {
        const DbError error(store.sqlError());
        if (error.isError() && error.kind() != DbError::Kind::Duplicate) {
            DbFailure::show(QStringLiteral("保存工艺术语"), error, this);
            return;
        }
        Services::info(QStringLiteral("存在相同记录！"), this);
        ui->Edit1->clear();
        ui->Edit2->clear();
        return;
    }
    emit saved();
    Services::info(QStringLiteral("新增成功！"), this);
    ui->Edit1->clear();
    ui->Edit2->clear();
}
