#include "core/data/pinyin.h"
#include <QList>

namespace {
struct PinyinRange {
    char32_t first;
    char32_t last;
    const char *letters;
};

const PinyinRange kRanges[] = {
#include "core/data/pinyintable.inc"
};

char letterOf(char32_t cp)
{
    for (const PinyinRange &r : kRanges) {
        if (cp >= r.first && cp <= r.last) {
            const char c = r.letters[cp - r.first];
            return c == '-' ? 0 : c;
        }
    }
    return 0;
}
}

QString pyzjh(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> cps = text.toUcs4();
    for (const uint cp : cps) {
        if (const char c = letterOf(cp)) {
            out += QLatin1Char(c);
        } else if (QChar::isPrint(cp)) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        }
    }
    return out;
}
