#pragma once
#include <QHash>
#include <QString>

class QWidget;

// The prints of the part-level quotation window: stage the quotation, then preview it
// through one of its templates; and the designer on those templates.
class PartQuotePrintUi
{
public:
    // fields: the window's field texts by objectName; templateRelative: "report/sdg.rmf" and
    // the like, under the program folder. Messages of ours for every refusal and failure.
    static void print(QWidget *parent, const QHash<QString, QString> &fields, bool rb1Checked,
                      const QString &templateRelative, bool brief);
    // Opens the designer on the template; a missing one is said and starts blank.
    static void design(QWidget *parent, const QString &templateRelative);
    static QString templatePath(const QString &templateRelative);
};
