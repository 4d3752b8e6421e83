// Creates the local database file of a program folder, or brings its tables up to date.
#include "core/data/schema.h"
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm_mklocaldb <file>\n");
        return 2;
    }
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        QString error;
        if (!db.open() || !Schema::ensureLocal(db, &error)) {
            std::fprintf(stderr, "qm_mklocaldb: %s %s\n", qPrintable(db.lastError().text()), qPrintable(error));
            rc = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    return rc;
}
