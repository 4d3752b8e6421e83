/*
 * Builds a prompt for a category name, with two labels that show where the new category will
 * stand. It neither reads the tree nor stores anything: the opener fills the labels, runs the
 * dialog and takes the name from Edit1.
 */
#include "app/helpers/tformxzqy.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormxzqy::TFormxzqy(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormxzqy"));
    setWindowTitle(QStringLiteral("奖扣设置"));
    auto *grid = new QGridLayout(this);
    auto *label1 = new QLabel(QStringLiteral("类别名称"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label1->setBuddy(Edit1);
    auto *label3 = new QLabel(QStringLiteral("同级目录名称："), this);
    label3->setObjectName(QStringLiteral("Label3"));
    // This label and lblParentCaption start without text and stay blank until the opener sets
    // them.
    lblNodeCaption = new QLabel(this);
    lblNodeCaption->setObjectName(QStringLiteral("lblNodeCaption"));
    auto *label4 = new QLabel(QStringLiteral("上级目级名称："), this);
    label4->setObjectName(QStringLiteral("Label4"));
    lblParentCaption = new QLabel(this);
    lblParentCaption->setObjectName(QStringLiteral("lblParentCaption"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in Edit1 presses this button, since it is the dialog's default.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    grid->addWidget(label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(label3, 1, 0);
    grid->addWidget(lblNodeCaption, 1, 1);
    grid->addWidget(label4, 2, 0);
    grid->addWidget(lblParentCaption, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    // The button row spans both grid columns, so its stretch pushes the buttons to the right edge
    // of the dialog.
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The name is not looked at here; an empty Edit1 ends in accept() as well.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
