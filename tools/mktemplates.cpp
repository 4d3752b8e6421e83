// Writes the import templates of a program folder: one workbook per import, its heading row
// in the columns the import reads, from the layouts the imports themselves use.
#include "core/files/importlayout.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm_mktemplates <folder>\n");
        return 2;
    }
    DbError error;
    if (!ImportLayout::writeTemplates(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "qm_mktemplates: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
