/*
 * Answers message boxes, file dialogs and modal dialogs from queues the test filled beforehand,
 * and logs what was shown or opened. Entries are taken from the front, so they must be queued in
 * the order the program will ask. An empty queue does not block: the request is noted in
 * `unexpected` and gets a default or refusing reply, so the test runs on and can check that list
 * afterwards.
 */
#include "scriptedresponder.h"
#include <QDialog>

QStringList ScriptedResponder::texts() const
{
    QStringList t;
    for (const Shown &s : shown)
        t << s.text;
    return t;
}

QString ScriptedResponder::lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

// Empties the queues and logs only; refuseOpen and fixedNow keep their values.
void ScriptedResponder::clear()
{
    shown.clear();
    answers.clear();
    fileNames.clear();
    dialogs.clear();
    opened.clear();
    unexpected.clear();
}

QMessageBox::StandardButton ScriptedResponder::message(QWidget *, QMessageBox::Icon icon, const QString &title,
                                                       const QString &text, QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    shown.append({icon, title, text, buttons});
    // A box without a real choice returns Ok and leaves the queue alone, so tests queue answers
    // for questions only.
    const bool single = buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton;
    if (single)
        return QMessageBox::Ok;
    if (answers.isEmpty()) {
        unexpected << QStringLiteral("question: ") + text;
        return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::No;
    }
    return answers.takeFirst();
}

void ScriptedResponder::detailedMessage(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                                        const QString &details)
{
    shown.append({icon, title, text, QMessageBox::Ok, details});
}

QString ScriptedResponder::nextFileName(const QString &what)
{
    if (fileNames.isEmpty()) {
        unexpected << what;
        // An empty name is what Qt's own file dialogs return when cancelled.
        return QString();
    }
    return fileNames.takeFirst();
}

QString ScriptedResponder::openFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    return nextFileName(QStringLiteral("open file: ") + caption);
}

QString ScriptedResponder::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    return nextFileName(QStringLiteral("save file: ") + caption);
}

QString ScriptedResponder::existingDirectory(QWidget *, const QString &caption, const QString &)
{
    return nextFileName(QStringLiteral("folder: ") + caption);
}

bool ScriptedResponder::openUrl(const QUrl &url)
{
    opened << url;
    return !refuseOpen;
}

int ScriptedResponder::execDialog(QDialog *dialog)
{
    if (dialogs.isEmpty()) {
        unexpected << QStringLiteral("dialog: ") + dialog->windowTitle();
        return QDialog::Rejected;
    }
    // the dialog is shown (not modally) so its show handlers run, then scripted
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    // The handler leaves the queue before it runs, so a dialog opened from inside it gets the next
    // entry. Its return value is the result, not the dialog's own result().
    const int rc = dialogs.takeFirst()(dialog);
    dialog->hide();
    return rc;
}

QDateTime ScriptedResponder::now() { return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime(); }
