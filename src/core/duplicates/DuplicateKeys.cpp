#include "DuplicateKeys.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

QStringList longestFirst(QStringList list)
{
    list.removeDuplicates();
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return list;
}

// Provinces, autonomous regions and the larger cities, each with the forms it is written in.
const QStringList &places()
{
    static const QStringList all = [] {
        QStringList out;
        const QStringList provinces = {"河北", "山西", "辽宁", "吉林", "黑龙江", "江苏", "浙江", "安徽",
                                       "福建", "江西", "山东", "河南", "湖北", "湖南", "广东", "海南",
                                       "四川", "贵州", "云南", "陕西", "甘肃", "青海", "台湾"};
        for (const QString &p : provinces)
            out << p << p + QStringLiteral("省");
        const QList<QStringList> regions = {{"内蒙古"}, {"广西", "广西壮族"}, {"西藏"}, {"宁夏", "宁夏回族"}, {"新疆", "新疆维吾尔"}};
        for (const QStringList &forms : regions) {
            out << forms.first();
            for (const QString &f : forms)
                out << f + QStringLiteral("自治区");
        }
        for (const QString &s : {QStringLiteral("香港"), QStringLiteral("澳门")})
            out << s << s + QStringLiteral("特别行政区");
        const QStringList cities = {
            "北京", "天津", "上海", "重庆", "深圳", "广州", "杭州", "南京", "苏州", "武汉", "成都", "西安", "沈阳",
            "大连", "青岛", "济南", "厦门", "福州", "长沙", "郑州", "合肥", "南昌", "昆明", "贵阳", "南宁", "哈尔滨",
            "长春", "石家庄", "太原", "呼和浩特", "兰州", "西宁", "银川", "乌鲁木齐", "拉萨", "海口", "三亚", "宁波",
            "无锡", "常州", "佛山", "东莞", "珠海", "中山", "温州", "烟台", "唐山", "保定", "洛阳", "徐州", "南通",
            "泉州", "绍兴", "嘉兴", "台州", "金华", "惠州", "汕头", "潍坊", "淄博", "扬州", "镇江", "盐城", "芜湖",
            "包头", "鞍山", "大庆", "吉林", "桂林", "柳州", "绵阳", "宜昌", "襄阳", "株洲", "湛江", "江门", "肇庆",
            "威海", "临沂", "济宁", "邯郸", "秦皇岛", "廊坊", "沧州"};
        for (const QString &c : cities)
            out << c << c + QStringLiteral("市");
        return longestFirst(out);
    }();
    return all;
}

// Legal forms and branch words at the end of a name; "中国" as in "某某（中国）有限公司".
const QStringList &suffixes()
{
    static const QStringList all = longestFirst(
        {"股份有限公司", "有限责任公司", "集团有限公司", "控股有限公司", "股份公司", "有限公司", "集团公司", "分公司",
         "总公司", "子公司", "办事处", "代表处", "分行", "支行", "分店", "集团", "控股", "公司", "中国"});
    return all;
}

// Words that name a kind of institution, not one: "北京银行" and "上海银行" keep their city.
bool isGeneric(const QString &rest)
{
    static const QSet<QString> words = {"银行", "大学", "学院", "医院", "中学", "小学", "电视台", "日报", "晚报",
                                        "电台", "图书馆", "博物馆", "公安局", "税务局", "海关", "机场", "地铁",
                                        "证券", "电力", "燃气", "自来水", "公交", "商会", "协会", "政府", "剧院"};
    return words.contains(rest);
}

QString lettersAndDigits(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// The places by their first and by their last character, longest first: a name is compared
// only with the places that can start or end it, in the order of the longest-first list.
QHash<QChar, QStringList> placesBy(bool first)
{
    QHash<QChar, QStringList> out;
    for (const QString &p : places())
        out[first ? p.front() : p.back()] << p;
    return out;
}

const QStringList &placesStarting(const QString &s)
{
    static const QHash<QChar, QStringList> byFirst = placesBy(true);
    static const QStringList none;
    const auto it = s.isEmpty() ? byFirst.cend() : byFirst.constFind(s.front());
    return it == byFirst.cend() ? none : *it;
}

const QStringList &placesEnding(const QString &s)
{
    static const QHash<QChar, QStringList> byLast = placesBy(false);
    static const QStringList none;
    const auto it = s.isEmpty() ? byLast.cend() : byLast.constFind(s.back());
    return it == byLast.cend() ? none : *it;
}

bool isPlace(const QString &s) { return placesStarting(s).contains(s); }

QString stripSuffixes(QString s)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (const QString &suffix : suffixes()) {
            if (s.size() - suffix.size() >= 2 && s.endsWith(suffix)) {
                s.chop(suffix.size());
                changed = true;
                // "某某公司深圳分公司": the branch's city goes with the branch word.
                for (const QString &p : placesEnding(s))
                    if (s.size() - p.size() >= 2 && s.endsWith(p)) {
                        s.chop(p.size());
                        break;
                    }
                break;
            }
        }
    }
    return s;
}

QString stripLeadingPlaces(QString s)
{
    for (int round = 0; round < 3; ++round) {
        bool changed = false;
        for (const QString &p : placesStarting(s)) {
            if (!s.startsWith(p))
                continue;
            const QString rest = s.mid(p.size());
            if (rest.size() >= 2 && !isGeneric(rest)) {
                s = rest;
                changed = true;
            }
            break; // the longest place that starts the name decides
        }
        if (!changed)
            break;
    }
    return s;
}

} // namespace

namespace DuplicateKeys {

QString companyName(const QString &name)
{
    QString s = name.normalized(QString::NormalizationForm_KC).toLower().trimmed();

    // A bracket holding a place, "中国" or a legal form is dropped whole; other bracketed words
    // stay, without their brackets.
    static const QRegularExpression bracket(QStringLiteral("[(\\[【〔]([^)\\]】〕]*)[)\\]】〕]"));
    // Most names hold neither brackets nor Latin letters: the expressions are not run on them.
    const bool brackets = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return QStringView(u"([【〔").contains(c); });
    const bool latin = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); });
    QString unbracketed;
    qsizetype from = 0;
    for (auto it = bracket.globalMatch(brackets ? s : QString()); it.hasNext();) {
        const auto m = it.next();
        unbracketed += s.mid(from, m.capturedStart() - from);
        const QString inner = lettersAndDigits(m.captured(1));
        if (!inner.isEmpty() && !isPlace(inner) && !suffixes().contains(inner))
            unbracketed += QLatin1Char(' ') + inner + QLatin1Char(' ');
        from = m.capturedEnd();
    }
    s = unbracketed + s.mid(from);

    // Legal forms written in Latin letters: "Co., Ltd.", "Inc.", "Limited", "Group".
    static const QRegularExpression latinForm(
        QStringLiteral("(?<![a-z0-9])(co|company|corp|corporation|inc|incorporated|ltd|limited|llc|group|holdings?)[\\s,.&]*$"));
    for (int round = 0; latin && round < 4; ++round) {
        const auto m = latinForm.match(s);
        if (!m.hasMatch() || lettersAndDigits(s.left(m.capturedStart())).size() < 2)
            break;
        s = s.left(m.capturedStart());
    }

    s = stripLeadingPlaces(stripSuffixes(lettersAndDigits(s)));
    return s.size() >= 2 ? s : QString();
}

QString phone(const QString &number)
{
    QString s = number.normalized(QString::NormalizationForm_KC).trimmed();
    // An extension is not part of the line: "010-12345678转801", "ext. 12", "x12", "#12".
    static const QRegularExpression extension(QStringLiteral("(转|分机|ext|(?<![a-z])x(?=\\s*\\d)|#)"), QRegularExpression::CaseInsensitiveOption);
    const auto ext = extension.match(s);
    if (ext.hasMatch())
        s.truncate(ext.capturedStart());
    const bool plus = s.startsWith(QLatin1Char('+'));
    QString digits;
    for (const QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;

    bool foreign = false;
    if (plus) {
        if (digits.startsWith(QLatin1String("86")))
            digits.remove(0, 2);
        else
            foreign = true;
    } else if (digits.startsWith(QLatin1String("0086"))) {
        digits.remove(0, 4);
    } else if (digits.startsWith(QLatin1String("00"))) {
        digits.remove(0, 2);
        foreign = true;
    } else if (digits.size() == 13 && digits.startsWith(QLatin1String("861"))) {
        digits.remove(0, 2); // 86 before a mobile number, the plus sign left out
    }
    if (!foreign) {
        // The trunk zero of an area code: "010-…" and "+86 10 …" are one number.
        qsizetype zeros = 0;
        while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
            ++zeros;
        digits.remove(0, zeros);
    }
    if (digits.size() < 7)
        return {};
    return foreign ? QLatin1Char('+') + digits : digits;
}

QStringList phones(const QString &field)
{
    static const QRegularExpression separators(QStringLiteral("[/,;|、，；\\n]|或"));
    QStringList out;
    for (const QString &part : field.normalized(QString::NormalizationForm_KC).split(separators, Qt::SkipEmptyParts)) {
        const QString p = phone(part);
        if (!p.isEmpty() && !out.contains(p))
            out << p;
    }
    return out;
}

} // namespace DuplicateKeys
