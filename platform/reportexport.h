#pragma once
#include "platform/reportprepared.h"
#include <QImage>
#include <QString>
#include <QStringList>

// The preview's exports beside PDF: a picture file a page, and a workbook of a sheet a page.
namespace Report {

// The files of a picture export: one page under the chosen name, several numbered beside
// it ("报价单.jpg" → "报价单_1.jpg", "报价单_2.jpg" …, zero-padded to the page count).
QStringList pictureFileNames(const QString &path, int pages);
// One page drawn on white at `dpi` dots per inch.
QImage pageImage(const PreparedReport &r, int page, int dpi);
// format "JPG" or "BMP"; false with the reason (the files written so far stay).
bool writePictures(const PreparedReport &r, const QString &path, const char *format, int dpi, QStringList *files,
                   DbError *error);
// Every page on a sheet of its own ("第1页" …): texts in cells placed as on the page, framed
// texts with frames, numbers as numbers keeping their decimals, pictures where they stand.
bool writeWorkbook(const PreparedReport &r, const QString &path, DbError *error);
}
