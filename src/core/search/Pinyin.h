#pragma once
#include <QString>

// Pinyin of a name for the search box: the full spelling and the initials, both lower case and
// without tone marks, separated by a space ("北京测试" -> "beijingceshi bjcs"). Letters and digits
// that are not Han characters stay as they are in both parts ("IBM中国" -> "ibmzhongguo ibmzg");
// everything else is left out. Readings come from ICU's Han-to-Latin transliteration, one per
// character, so a character with several readings always gets the same one.
namespace Pinyin {

QString searchForm(const QString &text);

// The reading of one Han character ("bei"), empty for anything else.
QString syllable(char32_t ch);

} // namespace Pinyin
