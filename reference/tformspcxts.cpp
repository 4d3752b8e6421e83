/*
 * Builds a small modal prompt with one text field, and leaves the searching to its opener. Enter
 * or "查询" accepts the dialog and "取消" rejects it; the opener then reads the text back.
 */
#include "reference/tformspcxts.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormspcxts::TFormspcxts(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormspcxts"));
    setWindowTitle(QStringLiteral("提示"));
    auto *box = new QVBoxLayout(this);
    m_prompt = new QLabel(QStringLiteral("输入商品编号或名称或规格或助记符"), this);
    m_prompt->setObjectName(QStringLiteral("Label1"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Edit1"));
    m_prompt->setBuddy(m_text);
    auto *search = new QPushButton(QStringLiteral("查询"), this);
    search->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // Without this, Enter in the text field could also press a button, because QDialog makes push
    // buttons auto-default; returnPressed is then the one path for that key.
    for (QPushButton *b : {search, cancel})
        b->setAutoDefault(false);
    box->addWidget(m_prompt);
    box->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    // Enter in the text runs the search: it writes nothing
    connect(m_text, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(search, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormspcxts::setPrompt(const QString &prompt) { m_prompt->setText(prompt); }

// The text comes back as typed, untrimmed and possibly empty, and stays readable after the dialog
// has closed.
QString TFormspcxts::text() const { return m_text->text(); }
