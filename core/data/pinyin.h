#pragma once
#include <QString>

// The pinyin mnemonic of a name: the first pinyin letter (lower case) of each Chinese
// character, every other printable character kept as typed, control characters dropped.
QString pyzjh(const QString &text);
