#pragma once
#include "core/files/importwriter.h"
#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The window beside a running import: the sheet row reached with the rows added, updated and
// left out so far, and 取消, which stops the import after the rows written so far (they
// stay). While it is shown no other window takes input or closes; the windows repaint.
class TImportProgress : public QDialog
{
    Q_OBJECT
public:
    // `ownerBar`, when given, follows the rows too (the import window's own bar).
    TImportProgress(QWidget *owner, QProgressBar *ownerBar, int rows);

    // What the import hears at each row: false once 取消 was pressed.
    ImportFeedback feedback();
    bool cancelled() const { return m_cancelled; }

    // The text shown for a state of the import.
    static QString text(const ImportProgress &p);
    // How often the window repaints and hears 取消 (tests: 0, at every row).
    static void setRepaintEvery(int ms);

public slots:
    void reject() override;   // 取消, Escape and the close box: stop the import

private:
    bool step(const ImportProgress &p);

    QProgressBar *m_ownerBar;
    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QElapsedTimer m_sinceShown;
    qint64 m_lastPaint = -1;
    bool m_cancelled = false;
};

// Runs an import beside its progress window, then says how it ended (ImportText::summary):
// `run` writes the rows, hearing the feedback. The owner's bar is back at 0 afterwards.
ImportResult RunImport(QWidget *owner, QProgressBar *ownerBar, int rows,
                       const std::function<ImportResult(const ImportFeedback &)> &run);
