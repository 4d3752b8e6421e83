#pragma once
#include "platform/reportprepared.h"

class QWidget;

namespace Report {
// Shows the platform's page setup dialog on `page`; true (and `page` changed) when accepted.
bool askPageSetup(QWidget *parent, PageSetup &page);
}
