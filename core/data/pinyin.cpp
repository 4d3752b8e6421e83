/*
 * Builds a name's mnemonic by looking up each code point in a table of ranges. A letter from the
 * table replaces the character; without one, a printable character is copied. Surrogate pairs are
 * joined first, so characters beyond U+FFFF are looked up whole.
 */
#include "core/data/pinyin.h"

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
            // The offset in the range picks the letter, so letters needs last - first + 1
            // characters. A '-' marks a code point without a letter.
            const char c = r.letters[cp - r.first];
            return c == '-' ? 0 : c;
        }
    }
    return 0;
}
}

QString pyzjh(const QString &text)
{
    // read in place, a character at a time: an import computes it for every row
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        char32_t cp = ch.unicode();
        qsizetype units = 1;
        if (ch.isSurrogate()) {
            if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(ch, text.at(i + 1));
                units = 2;
            } else {
                cp = QChar::ReplacementCharacter;   // as toUcs4 reads a lone half
                units = 0;
            }
        }
        if (const char c = letterOf(cp))
            out += QLatin1Char(c);
        else if (units == 0)
            out += QChar(QChar::ReplacementCharacter);
        else if (QChar::isPrint(cp))
            out += QStringView(text).mid(i, units);
        // The pair's second half is already handled and must not be read again as a lone one.
        if (units == 2)
            ++i;
    }
    return out;
}
