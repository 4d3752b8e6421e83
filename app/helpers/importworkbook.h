#pragma once

class QWidget;
class WorkbookReader;

// The workbook an import reads: the operator chooses it, starting in the program's folder,
// and a file that none of the readers takes is named in a message. False when the choice
// was cancelled or the file cannot be read.
bool ChooseImportWorkbook(QWidget *parent, WorkbookReader *book);

// The folder of import templates beside the program, opened for the operator.
void OpenImportTemplates();
