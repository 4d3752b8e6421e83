#pragma once
#include "core/data/tdbhouse.h"
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

// The window of a database upgrade: the work runs on a thread of its own (on its own
// connection) while this thread keeps repainting; once it has run for a second a modal
// window says which step runs and how far it has got. No input reaches the other windows
// meanwhile, and the window cannot be closed: an upgrade stopped half-way goes on from there
// at the next start, but the program cannot be used until it has ended.
class TUpgradeProgress : public QDialog
{
    Q_OBJECT
public:
    // Runs `work` and returns its result once it has ended.
    static bool run(QWidget *parent, const Tdbhouse::SchemaWork &work);
    // How long the work runs before the window shows.
    static constexpr int ShowAfterMs = 1000;

    void showProgress(const QString &what, qint64 done, qint64 total);

protected:
    void reject() override {}   // Escape does not close it

private:
    explicit TUpgradeProgress(QWidget *parent);
    QLabel *m_what;
    QLabel *m_count;
    QProgressBar *m_bar;
};
