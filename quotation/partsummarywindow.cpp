/*
 * Computes a product's quotation summary and shows it in a modal window with a grid and two
 * totals. showSummary drives the steps: summarize runs first and can stop before a window exists,
 * present fills the controls, and showModal runs the dialog. A derived window must call
 * setControls before that, since until then the control pointers are null.
 */
#include "quotation/partsummarywindow.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

TPartSummaryWindow::TPartSummaryWindow(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TPartSummaryWindow::setControls(const Controls &c, const QString &firstCaption, const QString &secondCaption)
{
    m_c = c;
    // Captions take indexes 0 and 2 and totals 1 and 3, where present overwrites the zeros by
    // number.
    const QString captions[] = {firstCaption, QStringLiteral("0"), secondCaption, QStringLiteral("0")};
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(captions[i], m_c.status);
        l->setObjectName(m_c.status->objectName() + QStringLiteral("Panel%1").arg(i + 1));
        l->setMinimumWidth(i % 2 == 0 ? 80 : 120);
        m_c.status->addWidget(l);
        m_panels << l;
    }
    connect(m_c.exportButton, &QPushButton::clicked, this, [this] {
        if (m_c.grid->isOpen() && m_c.grid->rowCount() > 0)
            ExportGridToXls(m_c.grid);
    });
    connect(m_c.closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Panels count from 1 here but from 0 in the list: panel 2 reads index 1, the first total. Numbers
// outside 1 to 4 give an empty string, as value() returns null for them.
QString TPartSummaryWindow::panelText(int panel) const
{
    return m_panels.value(panel - 1) ? m_panels[panel - 1]->text() : QString();
}

bool TPartSummaryWindow::summarize(QWidget *parent, Compute compute, const QString &cpbh, const QString &basis,
                                   PartQuoteSummary *out)
{
    PartQuoteHistory history(dbhouse->adoacccon());
    if (!(history.*compute)(cpbh.trimmed(), basis, out)) {
        DbFailure::show(QStringLiteral("汇总"), history.lastDbError(), parent);
        return false;
    }
    if (out->rows == 0) {
        Services::info(PartQuoteText::NothingSummed, parent);
        return false;
    }
    return true;
}

bool TPartSummaryWindow::present(const PartQuoteSummary &s)
{
    m_c.lts->setText(s.outside ? QStringLiteral("厂外价格") : QStringLiteral("厂内价格"));
    m_c.grid->setColumns(columns(s.outside));
    // The totals are written only after the grid has taken the query; on failure showSummary does
    // not open the window.
    if (!m_c.grid->setQuery(dbhouse->adoacccon(), s.sql, s.values)) {
        DbFailure::show(QStringLiteral("汇总"), m_c.grid->lastDbError(), parentWidget());
        return false;
    }
    m_panels[1]->setText(GeneralNumberText(s.first));
    m_panels[3]->setText(GeneralNumberText(s.second));
    return true;
}

void TPartSummaryWindow::showModal()
{
    Services::execDialog(this);
    m_c.grid->clear();
}
