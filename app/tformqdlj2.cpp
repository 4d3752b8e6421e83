/*
 * Adds a red hint and a starting size to the folder picker and lets its m_ok button accept the
 * dialog, after which chosen() gives the folder.
 */
#include "app/tformqdlj2.h"
#include <QLabel>
#include <QLayout>
#include <QPushButton>

TFormqdlj2::TFormqdlj2(QWidget *parent) : FolderPickDialog(QStringLiteral("自动备份路径选择"), parent)
{
    auto *hint = new QLabel(QStringLiteral("提示：双击左上边的列表可以选择备份路径！"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setStyleSheet(QStringLiteral("color: red"));
    layout()->addWidget(hint);
    resize(640, 480);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}
