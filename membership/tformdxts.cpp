/*
 * Collects a message text and a recipient count in a dialog. The caller prepares it, runs it, then
 * reads text() and count(), which take their values straight from the controls.
 */
#include "membership/tformdxts.h"
#include "ui_tformdxts.h"
#include <QRegularExpressionValidator>
#include <QTextCursor>

TFormdxts::TFormdxts(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdxts)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Digits only, and the empty string passes too; count() turns that into 1.
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ui->Edit1));
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TFormdxts::limitText);
    connect(ui->rbb1, &QRadioButton::clicked, this, &TFormdxts::updateCountField);
    connect(ui->rbb2, &QRadioButton::clicked, this, &TFormdxts::updateCountField);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormdxts::~TFormdxts() { delete ui; }

void TFormdxts::prepareSingle(const QString &card, const QString &name, const QString &text)
{
    ui->lts->setText(QStringLiteral("要发送给:") + card + QLatin1Char(';') + name);
    ui->Memo1->setPlainText(text);
}

void TFormdxts::prepareBatch(const QString &text)
{
    ui->Memo1->setPlainText(text);
    ui->gb1->setVisible(true);
}

// Depends on the dialog's result code, so it gives the text only once the dialog has been
// accepted.
QString TFormdxts::text() const { return result() == QDialog::Accepted ? ui->Memo1->toPlainText() : QString(); }

int TFormdxts::count() const
{
    if (ui->rbb2->isChecked())
        return AllMembers;
    const QString typed = ui->Edit1->text();
    if (typed.isEmpty())
        return 1;
    bool ok = false;
    const qlonglong n = typed.toLongLong(&ok);
    // A number too long for qlonglong clears ok and means all members, as does anything from 90000
    // up: "89999" gives 89999, "90000" gives AllMembers.
    return ok && n < AllMembers ? int(n) : AllMembers;
}

void TFormdxts::limitText()
{
    const QString t = ui->Memo1->toPlainText();
    if (t.size() <= MaxTextLength)
        return;
    // Setting the text fires textChanged and enters this method again, but the text is then 600
    // characters long and the inner call returns at once. It also moves the cursor to the start,
    // hence the move to the end.
    ui->Memo1->setPlainText(t.left(MaxTextLength));
    ui->Memo1->moveCursor(QTextCursor::End);
}

void TFormdxts::updateCountField() { ui->Edit1->setEnabled(ui->rbb1->isChecked()); }
