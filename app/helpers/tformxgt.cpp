/*
 * Builds a prompt with one text field whose two buttons do no more than set the dialog's result;
 * the text stays in the public Edit1 for the opener to read.
 */
#include "app/helpers/tformxgt.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormxgt::TFormxgt(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormxgt"));
    setWindowTitle(QStringLiteral("修改"));
    auto *box = new QVBoxLayout(this);
    auto *label1 = new QLabel(QStringLiteral("输入修改内容"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label1->setBuddy(Edit1);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button it is pressed by Enter in Edit1, so typing and Enter are enough.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    box->addWidget(label1);
    box->addWidget(Edit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    box->addLayout(buttons);
    // Nothing is checked on the way: an empty text is accepted too, and judging it is left to the
    // opener.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
