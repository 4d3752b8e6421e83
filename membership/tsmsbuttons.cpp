/*
 * Sends text messages from a member grid, to one row or to the first rows of the list, and shows
 * failed sends in a panel. Both slots take the same path: ready() checks rows and device,
 * TFormdxts asks for the text, signed_ appends the signature, and Sms::send returns the recipients
 * it failed for. Without a Global object the proposed text and the signature are empty.
 */
#include "membership/tsmsbuttons.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "core/data/tglobal.h"
#include "membership/smsdevice.h"
#include "membership/tformdxts.h"
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
Sms::Recipient recipientAt(const TListGrid *grid, int row)
{
    return {grid->value(row, QStringLiteral("khkh")).toString(), grid->value(row, QStringLiteral("khxm")).toString(),
            grid->value(row, QStringLiteral("khsj")).toString()};
}
}

// The owner is also the QObject parent, so this object is deleted with it. The grid, panel and
// memo are only borrowed and must live as long as the buttons can be clicked.
TSmsButtons::TSmsButtons(QWidget *owner, const Controls &c)
    : QObject(owner), m_owner(owner), m_grid(c.grid), m_panel(c.panel), m_memo(c.memo)
{
    m_panel->hide();
    m_memo->setReadOnly(true);
    connect(c.single, &QPushButton::clicked, this, &TSmsButtons::sendSingle);
    connect(c.batch, &QPushButton::clicked, this, &TSmsButtons::sendBatch);
    connect(c.clear, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    connect(c.hide, &QPushButton::clicked, m_panel, &QWidget::hide);
}

bool TSmsButtons::ready() const
{
    // An empty list returns silently before the device is looked at, so the message appears only
    // when there is somebody to write to.
    if (!m_grid->isOpen() || m_grid->rowCount() == 0)
        return false;
    // nothing in the program detects a device yet
    if (!SmsDeviceConnected) {
        Services::info(NotConnected, m_owner);
        return false;
    }
    return true;
}

QString TSmsButtons::signed_(const QString &text) const { return text + (Global ? Global->strdxgg : QString()); }

void TSmsButtons::startFailureList()
{
    m_memo->clear();
    m_memo->appendPlainText(Sms::FailureHeading);
}

// The panel stays hidden until a first failure is added; startFailureList alone does not show it.
void TSmsButtons::addFailure(const QString &line)
{
    m_panel->show();
    m_memo->appendPlainText(line);
}

void TSmsButtons::sendSingle()
{
    if (!ready())
        return;
    // A negative index means no row is current, and the first row is taken; ready() has made sure
    // there is one.
    const int row = qMax(0, m_grid->currentRowIndex());
    // Read before the dialog opens, so the message goes to the member the dialog names even if the
    // grid's current row changes meanwhile.
    const Sms::Recipient member = recipientAt(m_grid, row);
    QString text;
    {
        TFormdxts dialog(m_owner);
        dialog.prepareSingle(member.card, member.name, Global ? Global->strdxnr : QString());
        Services::execDialog(&dialog);
        text = dialog.text();
    }
    if (text.isEmpty())
        return;
    startFailureList();
    if (member.mobile.isEmpty())
        return;
    if (Sms::send({member}, signed_(text)).isEmpty())
        Services::info(Sent, m_owner);
    else
        addFailure(Sms::failureLine(member));
}

void TSmsButtons::sendBatch()
{
    if (!ready())
        return;
    QString text;
    int count = 0;
    {
        TFormdxts dialog(m_owner);
        dialog.prepareBatch(Global ? Global->strdxnr : QString());
        Services::execDialog(&dialog);
        text = dialog.text();
        count = dialog.count();
    }
    // An empty text ends the batch before the old failure list is cleared.
    if (text.isEmpty())
        return;
    m_grid->setCurrentRowIndex(0);
    startFailureList();
    const QString message = signed_(text);
    // The count asked for is capped by the list: 50 with 12 rows listed sends to rows 0 to 11, in
    // the grid's present order.
    const int rows = qMin(count, m_grid->rowCount());
    // one member at a time, so the failures show in list order as they happen
    for (int row = 0; row < rows; ++row) {
        const Sms::Recipient member = recipientAt(m_grid, row);
        for (const Sms::Recipient &failed : Sms::send({member}, message))
            addFailure(Sms::failureLine(failed));
    }
    m_grid->setCurrentRowIndex(0);
}
