/*
 * Turns Chinese characters into pinyin for searching, using ICU's Han-Latin then Latin-ASCII
 * transliteration. syllable() reads one character through a single process-wide transliterator and
 * cache guarded by one mutex. searchForm() builds from a text its joined syllables and their
 * initials, keeping ASCII letters and digits in both.
 */
#include "Pinyin.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace {

struct Transliteration {
    std::unique_ptr<icu::Transliterator> han;
    QHash<char32_t, QString> cache; // a name repeats few characters; ICU is slow per call
    QMutex lock;

    Transliteration()
    {
        UErrorCode status = U_ZERO_ERROR;
        // If creation fails, han stays null and every character then gets an empty syllable, which
        // is cached as well.
        han.reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"),
                                                      UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            han.reset();
    }
};

Transliteration &transliteration()
{
    // A function-local static: the transliterator is created on the first syllable() call.
    static Transliteration t;
    return t;
}

bool isHan(char32_t ch)
{
    UErrorCode status = U_ZERO_ERROR;
    // A failed script lookup counts as not Han.
    return uscript_getScript(UChar32(ch), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

} // namespace

namespace Pinyin {

QString syllable(char32_t ch)
{
    if (!isHan(ch))
        return {};
    Transliteration &t = transliteration();
    // The lock covers both the cache lookup and the transliteration, because the transliterator
    // and the hash are shared by all callers.
    QMutexLocker locker(&t.lock);
    auto it = t.cache.constFind(ch);
    if (it != t.cache.cend())
        return it.value();
    QString out;
    if (t.han) {
        icu::UnicodeString s{UChar32(ch)};
        t.han->transliterate(s);
        std::string utf8;
        s.toUTF8String(utf8);
        for (const char c : utf8) // only the ASCII letters of the reading
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                out += QChar::fromLatin1(char(c | 0x20));
    }
    t.cache.insert(ch, out);
    return out;
}

QString searchForm(const QString &text)
{
    QString full, initials;
    bool anyHan = false;
    for (const char32_t ch : text.toUcs4()) {
        if (ch < 0x80) {
            // ASCII letters and digits go lowercased into both parts; other ASCII such as spaces
            // and punctuation is dropped.
            if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
                const QChar c = QChar(char16_t(ch)).toLower();
                full += c;
                initials += c;
            }
            continue;
        }
        const QString s = syllable(ch);
        // Non-ASCII characters that are not Han, or that give no reading, are dropped.
        if (s.isEmpty())
            continue;
        anyHan = true;
        full += s;
        initials += s.at(0);
    }
    // Without a Han character the name itself already says everything the pinyin would.
    if (!anyHan)
        return {};
    // "A1" followed by two characters reading wang and li gives "a1wangli a1wl".
    return full + QLatin1Char(' ') + initials;
}

} // namespace Pinyin
