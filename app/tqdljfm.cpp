/*
 * Turns the folder picked in the dialog into the value chosen() hands out; confirming closes the
 * dialog as accepted even when the pick was refused and replaced by the default path.
 */
#include "app/tqdljfm.h"
#include "app/helpers/services.h"
#include "core/files/databasebackup.h"
#include "core/data/apppaths.h"
#include <QDir>
#include <QPushButton>

Tqdljfm::Tqdljfm(QWidget *parent) : FolderPickDialog(QStringLiteral("确定路径"), parent)
{
    connect(m_ok, &QPushButton::clicked, this, &Tqdljfm::confirm);
}

void Tqdljfm::confirm()
{
    m_chosen = asChosen(folder());
    if (DatabaseBackup::isDataFolder(m_chosen)) {
        Services::notice(QStringLiteral("不是系统备份路径，错误的路径!"), QStringLiteral("提示"), this);
        m_chosen = QDir::toNativeSeparators(AppPaths::inPrograms(QStringLiteral("data")));
    }
    done(QDialog::Accepted);
}
