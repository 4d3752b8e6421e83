/*
 * Shows how far an import has come and lets the operator stop it. RunImport() opens the window and
 * gives the import a callback; each call lands in step(), which moves the bars, handles waiting
 * events at intervals and returns whether to go on. Import and window take turns on the same
 * thread, so a press of the cancel button is noticed only while step() handles events. The import
 * must therefore call back regularly and stop when it gets false.
 */
#include "app/helpers/importprogress.h"
#include "app/helpers/services.h"
#include "core/files/importtext.h"
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// how often the window repaints and hears 取消: often enough to feel at once, rarely
// enough to cost nothing beside the rows
qint64 paintEveryMs = 50;
}

// Negative values count as 0, and 0 makes every step repaint. The setting is shared by all
// progress windows.
void TImportProgress::setRepaintEvery(int ms) { paintEveryMs = qMax(0, ms); }

TImportProgress::TImportProgress(QWidget *owner, QProgressBar *ownerBar, int rows)
    : QDialog(owner), m_ownerBar(ownerBar)
{
    setObjectName(QStringLiteral("importProgress"));
    setWindowTitle(QStringLiteral("正在导入"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_text = new QLabel(text({0, rows, 0, 0, 0}), this);
    m_text->setObjectName(QStringLiteral("importRows"));
    m_text->setAccessibleName(QStringLiteral("导入进度"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("importBar"));
    m_bar->setAccessibleName(QStringLiteral("导入进度条"));
    // At least 1, because a range of 0 to 0 would show an endless busy bar.
    m_bar->setRange(0, qMax(rows, 1));
    m_bar->setValue(0);
    auto *note = new QLabel(QStringLiteral("取消后，已写入的行保留在数据库中。"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(note);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &TImportProgress::reject);
    if (m_ownerBar) {
        m_ownerBar->setRange(0, rows);
        m_ownerBar->setValue(0);
    }
    // step() reads this clock, so it has to be running before the first callback.
    m_sinceShown.start();
}

QString TImportProgress::text(const ImportProgress &p)
{
    return QStringLiteral("第%1行，共%2行：新增%3行，更新%4行，未导入%5行")
        .arg(p.row)
        .arg(p.rows)
        .arg(p.added)
        .arg(p.updated)
        .arg(p.refused);
}

// Does not call QDialog::reject(): the window stays up until the import has really stopped, and
// the changed button shows that the request was heard. Further presses do nothing.
void TImportProgress::reject()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_cancel->setText(QStringLiteral("正在取消…"));
}

ImportFeedback TImportProgress::feedback()
{
    // The callback holds a bare pointer to this window and must not be used after the window is
    // gone.
    return [this](const ImportProgress &p) { return step(p); };
}

bool TImportProgress::step(const ImportProgress &p)
{
    if (m_ownerBar)
        m_ownerBar->setValue(p.row);
    const qint64 now = m_sinceShown.elapsed();
    // m_lastPaint starts at -1, so the first step always paints. With 50 ms, a paint at 120 makes
    // the next one wait until the clock reads 170 or more.
    if (m_lastPaint < 0 || now - m_lastPaint >= paintEveryMs) {
        m_lastPaint = now;
        m_text->setText(text(p));
        m_bar->setValue(p.row);
        QCoreApplication::processEvents();
    }
    // Read after the events were handled, so a cancel pressed in this very step already stops the
    // import.
    return !m_cancelled;
}

ImportResult RunImport(QWidget *owner, QProgressBar *ownerBar, int rows,
                       const std::function<ImportResult(const ImportFeedback &)> &run)
{
    ImportResult result;
    {
        // Lives in an inner block so that the window is gone before the summary message appears.
        TImportProgress progress(owner, ownerBar, rows);
        progress.show();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        result = run(progress.feedback());
        QApplication::restoreOverrideCursor();
    }
    if (ownerBar)
        ownerBar->setValue(0);
    Services::info(ImportText::summary(result), owner);
    return result;
}
