#pragma once
#include "core/quotation/partquoteprint.h"
#include <QString>

class QWidget;

// The prints of the part-level quotation window: stage the quotation, then preview it
// through one of its templates; and the designer on those templates.
class PartQuotePrintUi
{
public:
    // templateRelative: "report/sdg.rmf" and the like, under the program folder. Messages of
    // ours for every refusal and failure.
    static void print(QWidget *parent, const PartQuotePrint::Input &quotation, const QString &templateRelative,
                      PartQuotePrint::Form form);
    // Opens the designer on the template; a missing one is said and starts blank.
    static void DesignQuotationTemplate(QWidget *parent, const QString &templateRelative);
    static QString templatePath(const QString &templateRelative);
};
