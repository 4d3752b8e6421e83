#pragma once
#include "platform/reportdocument.h"

// The report layer as the prints use it: a report document (load, prepare, print, write
// out) that also shows its preview and opens the designer on its template. Nothing opens
// empty.
class ReportEngine : public ReportDocument
{
public:
    // Prepares when needed and shows the preview window modally.
    bool preview(QWidget *parent = nullptr);
    // Opens the designer on the template's path (a missing file is said, then gives a blank
    // template bound to that path); what it saves is what the next load reads.
    void design(QWidget *parent = nullptr);
};
