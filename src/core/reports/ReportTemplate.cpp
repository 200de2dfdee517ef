/*
 * Parses the line-based template text into a ReportTemplate. Blank lines and lines starting with #
 * or ; are skipped, a [name] line switches the current section, and every other line is a key =
 * value setting handed to that section's parser. The helpers in the anonymous namespace each
 * convert one value and report bad input by throwing ParseError through fail; parse catches it and
 * prefixes the line number, so the helpers must only run inside parse's try block. After the last
 * line, parse checks the template as a whole and copies it to out only on success. load reads a
 * file, strips a byte order mark and normalises line ends before parsing.
 */
#include "ReportTemplate.h"

#include "ReportText.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Carries the message from fail to the catch in parse. The message has no line number yet; parse
// adds it there.
struct ParseError {
    QString text;
};

// Every helper below reports invalid input only through this throw, so none of them returns a
// partial value on error. yes relies on [[noreturn]] to end without a return statement.
[[noreturn]] void fail(const QString &text) { throw ParseError{text}; }

// Splits on '|' that is not escaped as "\|"; parts are trimmed.
QStringList splitCells(const QString &value)
{
    QStringList out;
    QString cur;
    // Example: "bold | A\|B | x" gives ["bold", "A|B", "x"]. A backslash not followed by a bar is
    // kept as text. A value with no bar gives one cell, and an empty value gives one empty cell,
    // so callers can always read cell 0.
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('|')) {
            cur += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('|')) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

// Parses one non-negative number and allows a trailing "mm" unit, so "12mm" and " 12 " both give
// 12. Negatives, empty text and other text throw, with what naming the setting in the message.
double number(const QString &text, const QString &what)
{
    bool ok = false;
    QString t = text.trimmed();
    if (t.endsWith(QLatin1String("mm")))
        t.chop(2);
    const double d = t.toDouble(&ok);
    if (!ok || d < 0)
        fail(QStringLiteral("%1 应为非负数：%2").arg(what, text));
    return d;
}

// Splits on any run of spaces, commas, x, × or *, so "60 x 40mm", "60x40" and "60, 40" all give
// [60, 40]. The caller checks how many numbers came back.
QList<double> numbers(const QString &text, const QString &what)
{
    QList<double> out;
    static const QRegularExpression sep(QStringLiteral("[\\s,x×*]+"));
    for (const QString &p : text.split(sep, Qt::SkipEmptyParts))
        out << number(p, what);
    return out;
}

// Accepts yes/true/1 or no/false/0 in any case. Anything else, including an empty value, throws.
bool yes(const QString &v, const QString &what)
{
    const QString s = v.trimmed().toLower();
    if (s == QLatin1String("yes") || s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("no") || s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    fail(QStringLiteral("%1 应为 yes 或 no：%2").arg(what, v));
}

// Expects lower-case input. On an unknown word it returns AlignLeft with known cleared, so each
// caller decides whether that is an error: style goes on to try other words, while column
// alignment fails.
Qt::Alignment horizontal(const QString &t, bool *known)
{
    *known = true;
    if (t == QLatin1String("left"))
        return Qt::AlignLeft;
    if (t == QLatin1String("center") || t == QLatin1String("centre"))
        return Qt::AlignHCenter;
    if (t == QLatin1String("right"))
        return Qt::AlignRight;
    *known = false;
    return Qt::AlignLeft;
}

// Reads space-separated style words in any order and any case; a later word overrides an earlier
// one of the same kind. A word that is not a keyword must be a point size from 3 to 96, so "bold
// center 12" gives a bold, centred, 12 pt style. Only a horizontal word sets alignGiven, and
// vertical alignment defaults to middle. An empty style text gives the defaults.
ReportStyle style(const QString &styleText)
{
    ReportStyle s;
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    for (const QString &raw : styleText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString t = raw.toLower();
        bool known = false;
        const Qt::Alignment a = horizontal(t, &known);
        if (known) {
            h = a;
            s.alignGiven = true;
        } else if (t == QLatin1String("top")) {
            v = Qt::AlignTop;
        } else if (t == QLatin1String("middle")) {
            v = Qt::AlignVCenter;
        } else if (t == QLatin1String("bottom")) {
            v = Qt::AlignBottom;
        } else if (t == QLatin1String("bold")) {
            s.bold = true;
        } else if (t == QLatin1String("italic")) {
            s.italic = true;
        } else if (t == QLatin1String("rule")) {
            s.rule = true;
        } else if (t == QLatin1String("box")) {
            s.box = true;
        } else if (t == QLatin1String("nowrap")) {
            s.wrap = false;
        } else if (t.startsWith(QLatin1String("boxes="))) {
            // Takes the number after "boxes=" and truncates it to an int, so "boxes=6" gives six
            // cells. The range check runs on the truncated value.
            s.boxes = int(number(t.mid(6), QStringLiteral("boxes")));
            if (s.boxes < 1 || s.boxes > 40)
                fail(QStringLiteral("boxes 应在 1 到 40 之间：%1").arg(raw));
        } else {
            bool ok = false;
            const double pt = t.toDouble(&ok);
            if (!ok || pt < 3 || pt > 96)
                fail(QStringLiteral("无法识别的样式：%1").arg(raw));
            s.size = pt;
        }
    }
    // The horizontal and vertical parts are combined only here, so the words can appear in either
    // order.
    s.align = h | v;
    return s;
}

ReportLine line(const QString &value)
{
    // Cell 0 is the style and cells 1 to 3 are the left, centre and right texts. Missing cells
    // become empty, so "bold | Title" gives a bold row with left text only.
    const QStringList cells = splitCells(value);
    ReportLine l;
    l.style = style(cells.value(0));
    l.left = cells.value(1);
    l.center = cells.value(2);
    l.right = cells.value(3);
    if (cells.size() > 4)
        fail(QStringLiteral("一行最多有左、中、右三段文字"));
    return l;
}

QString checkedFormat(const QString &f)
{
    // Returns the format lower-cased for later comparisons. An empty format is accepted and means
    // formatting by the value's own type.
    const QString lower = f.trimmed().toLower();
    if (!ReportText::isKnownFormat(lower))
        fail(QStringLiteral("未知的格式：%1").arg(f));
    return lower;
}

ReportField field(const QString &value)
{
    // Expects caption | field [| format] [| wide]. The field cell must be non-empty but the
    // caption may be empty. A fourth cell, if present, must be wide in any case.
    const QStringList cells = splitCells(value);
    if (cells.size() < 2 || cells.at(1).isEmpty())
        fail(QStringLiteral("field 应为：标题 | 字段 [| 格式] [| wide]"));
    ReportField f;
    f.caption = cells.at(0);
    f.field = cells.at(1);
    f.format = checkedFormat(cells.value(2));
    const QString w = cells.value(3).toLower();
    if (!w.isEmpty() && w != QLatin1String("wide"))
        fail(QStringLiteral("第四段只能是 wide：%1").arg(cells.value(3)));
    f.wide = !w.isEmpty();
    return f;
}

QStringList names(const QString &value)
{
    // Comma-separated names are trimmed and empty entries dropped, so "amount, , paid" gives
    // [amount, paid].
    QStringList out;
    for (const QString &p : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

QSizeF pageSize(const QString &value)
{
    // Named sizes are portrait millimetres matched in any case. Otherwise the value must be width
    // x height in millimetres, each with an optional mm and each from 20 to 2000, so "100x150mm"
    // gives 100 by 150. Orientation is applied later through effectivePageSize.
    const QString v = value.trimmed().toUpper();
    if (v == QLatin1String("A4"))
        return {210, 297};
    if (v == QLatin1String("A5"))
        return {148, 210};
    if (v == QLatin1String("A3"))
        return {297, 420};
    if (v == QLatin1String("B5"))
        return {176, 250};
    if (v == QLatin1String("LETTER"))
        return {215.9, 279.4};
    if (v == QLatin1String("DL"))
        return {110, 220};
    static const QRegularExpression wxh(QStringLiteral("^\\s*([\\d.]+)\\s*(mm)?\\s*[x×*]\\s*([\\d.]+)\\s*(mm)?\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = wxh.match(value);
    const QList<double> wh = m.hasMatch() ? QList<double>{m.captured(1).toDouble(), m.captured(3).toDouble()} : QList<double>{};
    if (wh.size() != 2 || wh.at(0) < 20 || wh.at(1) < 20 || wh.at(0) > 2000 || wh.at(1) > 2000)
        fail(QStringLiteral("纸张应为 A4、A5、A3、B5、Letter、DL 或 宽x高（毫米）：%1").arg(value));
    return {wh.at(0), wh.at(1)};
}

void parsePage(ReportTemplate &t, const QString &key, const QString &value)
{
    // Handles one [page] setting. Unknown keys throw, and a repeated key overwrites the earlier
    // value.
    if (key == QLatin1String("size")) {
        t.pageSize = pageSize(value);
    } else if (key == QLatin1String("orientation")) {
        const QString v = value.toLower();
        if (v != QLatin1String("portrait") && v != QLatin1String("landscape"))
            fail(QStringLiteral("orientation 应为 portrait 或 landscape：%1").arg(value));
        t.landscape = v == QLatin1String("landscape");
    } else if (key == QLatin1String("margins")) {
        const QList<double> m = numbers(value, QStringLiteral("margins"));
        if (m.size() == 1)
            t.margins = QMarginsF(m[0], m[0], m[0], m[0]);
        else if (m.size() == 4) // top right bottom left, as in CSS
            t.margins = QMarginsF(m[3], m[0], m[1], m[2]);
        else
            fail(QStringLiteral("margins 应为一个或四个数（上 右 下 左）：%1").arg(value));
    } else if (key == QLatin1String("font")) {
        // The first word is the size in points and the remaining words form the family, so "10 A
        // B" gives size 10 and family "A B". The family may be empty.
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        t.fontSize = number(parts.value(0), QStringLiteral("font"));
        if (t.fontSize < 4 || t.fontSize > 72)
            fail(QStringLiteral("字号应在 4 到 72 之间：%1").arg(value));
        t.fontFamily = parts.mid(1).join(QLatin1Char(' '));
    } else if (key == QLatin1String("title")) {
        t.title = value;
    } else {
        fail(QStringLiteral("[page] 中未知的设置：%1").arg(key));
    }
}

void parseList(ReportTemplate &t, const QString &key, const QString &value)
{
    // Each column setting appends one column in template order. A width of "30%" sets percent with
    // width 30, and an empty width gives 0. A given alignment must be left, center, centre or
    // right.
    if (key == QLatin1String("column")) {
        const QStringList cells = splitCells(value);
        if (cells.size() < 2 || cells.at(1).isEmpty())
            fail(QStringLiteral("column 应为：标题 | 字段 | 宽度 | 对齐 | 格式"));
        ReportColumn c;
        c.caption = cells.at(0);
        c.field = cells.at(1);
        QString w = cells.value(2).trimmed();
        if (w.endsWith(QLatin1Char('%'))) {
            c.percent = true;
            w.chop(1);
        }
        c.width = w.isEmpty() ? 0 : number(w, QStringLiteral("宽度"));
        const QString a = cells.value(3).trimmed().toLower();
        if (!a.isEmpty()) {
            bool known = false;
            c.align = horizontal(a, &known);
            if (!known)
                fail(QStringLiteral("对齐应为 left、center 或 right：%1").arg(cells.value(3)));
            c.alignGiven = true;
        }
        c.format = checkedFormat(cells.value(4));
        t.columns << c;
    } else if (key == QLatin1String("lines")) {
        // Compared as written, so only lower-case values are accepted.
        if (value != QLatin1String("grid") && value != QLatin1String("rows") && value != QLatin1String("none"))
            fail(QStringLiteral("lines 应为 grid、rows 或 none：%1").arg(value));
        t.lines = value;
    } else if (key == QLatin1String("shade")) {
        // Stored as given, with no check of the value.
        t.shade = value;
    } else if (key == QLatin1String("totals")) {
        t.totals = names(value);
    } else if (key == QLatin1String("totalcaption")) {
        t.totalCaption = value;
    } else if (key == QLatin1String("totalsby")) {
        // Expects field: name, name. For "currency: amount, paid" the grouping field is currency
        // and the totals are amount and paid. Without a colon, left(-1) keeps the whole text but
        // the list stays empty, which throws.
        const int colon = value.indexOf(QLatin1Char(':'));
        t.totalsByField = value.left(colon).trimmed();
        t.totalsBy = colon < 0 ? QStringList() : names(value.mid(colon + 1));
        if (t.totalsByField.isEmpty() || t.totalsBy.isEmpty())
            fail(QStringLiteral("totalsBy 应为：分组字段: 字段, 字段"));
    } else if (key == QLatin1String("totalsbycaption")) {
        t.totalsByCaption = value;
    } else {
        fail(QStringLiteral("[list] 中未知的设置：%1").arg(key));
    }
}

// Shared by [master] and [record]. Fields are appended in order, and columns is truncated to an
// int, so "2.5" gives 2 before the 1 to 4 check.
void parseBlock(QList<ReportField> &fields, int &columns, const QString &key, const QString &value)
{
    if (key == QLatin1String("field")) {
        fields << field(value);
    } else if (key == QLatin1String("columns")) {
        columns = int(number(value, QStringLiteral("columns")));
        if (columns < 1 || columns > 4)
            fail(QStringLiteral("columns 应在 1 到 4 之间：%1").arg(value));
    } else {
        fail(QStringLiteral("未知的设置：%1").arg(key));
    }
}

void parseLabel(ReportTemplate &t, const QString &key, const QString &value)
{
    // Handles one [label] setting. Lengths are millimetres, and every list of numbers goes through
    // numbers, so x, ×, *, commas or spaces can separate them.
    if (key == QLatin1String("size")) {
        const QList<double> wh = numbers(value, QStringLiteral("size"));
        if (wh.size() != 2 || wh[0] <= 0 || wh[1] <= 0)
            fail(QStringLiteral("标签尺寸应为 宽x高（毫米）：%1").arg(value));
        t.labelSize = QSizeF(wh[0], wh[1]);
    } else if (key == QLatin1String("grid")) {
        // grid is columns x rows, so "3x8" gives three columns and eight rows. The limits are 20
        // columns and 40 rows, and fractional counts are truncated after the check.
        const QList<double> cr = numbers(value, QStringLiteral("grid"));
        if (cr.size() != 2 || cr[0] < 1 || cr[1] < 1 || cr[0] > 20 || cr[1] > 40)
            fail(QStringLiteral("grid 应为 列数x行数：%1").arg(value));
        t.labelColumns = int(cr[0]);
        t.labelRows = int(cr[1]);
    } else if (key == QLatin1String("origin") || key == QLatin1String("gap")) {
        const QList<double> xy = numbers(value, key);
        if (xy.size() != 2)
            fail(QStringLiteral("%1 应为两个数（毫米）：%2").arg(key, value));
        if (key == QLatin1String("origin"))
            t.labelOrigin = QPointF(xy[0], xy[1]);
        else
            t.labelGap = QSizeF(xy[0], xy[1]);
    } else if (key == QLatin1String("border")) {
        t.labelBorder = yes(value, key);
    } else if (key == QLatin1String("item")) {
        // item is "x y width height | style | text". Cells from index 2 on are joined back with
        // '|', so bars in the text survive, although each piece was already trimmed and escaped
        // bars were already unescaped.
        const QStringList cells = splitCells(value);
        const QList<double> r = numbers(cells.value(0), QStringLiteral("item"));
        if (r.size() != 4 || cells.size() < 3)
            fail(QStringLiteral("item 应为：x y 宽 高 | 样式 | 文字"));
        ReportItem item;
        item.rect = QRectF(r[0], r[1], r[2], r[3]);
        item.style = style(cells.at(1));
        item.text = cells.mid(2).join(QLatin1Char('|'));
        t.labelItems << item;
    } else {
        fail(QStringLiteral("[label] 中未知的设置：%1").arg(key));
    }
}

} // namespace

// out must not be null; error may be null. t is filled in place and copied to out only at the end,
// so on failure out keeps its previous contents.
bool ReportTemplate::parse(const QString &text, ReportTemplate *out, QString *error)
{
    ReportTemplate t;
    QString section;
    QStringList bodies;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineNo = 0;
    try {
        for (QString raw : lines) {
            // lineNo counts every physical line, including skipped ones, so messages point at the
            // right line in the file.
            ++lineNo;
            const QString l = raw.trimmed();
            if (l.isEmpty() || l.startsWith(QLatin1Char('#')) || l.startsWith(QLatin1Char(';')))
                continue;
            // A section line may repeat, and settings after it continue that same section. Each
            // body section is remembered once, in first-seen order, so the body can be decided
            // after the whole text has been read.
            if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))) {
                section = l.mid(1, l.size() - 2).trimmed().toLower();
                static const QStringList known = {QStringLiteral("page"), QStringLiteral("header"), QStringLiteral("footer"),
                                                  QStringLiteral("list"), QStringLiteral("group"), QStringLiteral("master"),
                                                  QStringLiteral("record"), QStringLiteral("label")};
                if (!known.contains(section))
                    fail(QStringLiteral("未知的段：[%1]").arg(section));
                if (section == QLatin1String("list") || section == QLatin1String("record") || section == QLatin1String("label")) {
                    if (!bodies.contains(section))
                        bodies << section;
                }
                continue;
            }
            // The first '=' splits name from value, so the value may itself contain '='; the
            // master link relies on this. A line with no '=' or with an empty name throws.
            const int eq = l.indexOf(QLatin1Char('='));
            if (eq <= 0)
                fail(QStringLiteral("应为 名称 = 值：%1").arg(l));
            if (section.isEmpty())
                fail(QStringLiteral("设置之前应有段名，如 [page]"));
            const QString key = l.left(eq).trimmed().toLower();
            const QString value = l.mid(eq + 1).trimmed();
            if (section == QLatin1String("page")) {
                parsePage(t, key, value);
            } else if (section == QLatin1String("header") || section == QLatin1String("footer")) {
                // Header and footer sections accept only row; each row is appended in order.
                if (key != QLatin1String("row"))
                    fail(QStringLiteral("[%1] 中只能有 row：%2").arg(section, key));
                (section == QLatin1String("header") ? t.header : t.footer) << line(value);
            } else if (section == QLatin1String("list")) {
                parseList(t, key, value);
            } else if (section == QLatin1String("group")) {
                // Group settings are stored without checks here. Whether a group is allowed at all
                // is decided after the last line.
                if (key == QLatin1String("field"))
                    t.groupField = value;
                else if (key == QLatin1String("row"))
                    t.groupHeader << line(value);
                else if (key == QLatin1String("totals"))
                    t.groupTotals = names(value);
                else if (key == QLatin1String("totalcaption"))
                    t.groupTotalCaption = value;
                else
                    fail(QStringLiteral("[group] 中未知的设置：%1").arg(key));
            } else if (section == QLatin1String("master")) {
                if (key == QLatin1String("link")) {
                    // For "detail_id = id" the left side names the detail column and the right
                    // side the master column. Any further '=' throws.
                    const QStringList two = value.split(QLatin1Char('='));
                    if (two.size() != 2 || two[0].trimmed().isEmpty() || two[1].trimmed().isEmpty())
                        fail(QStringLiteral("link 应为：明细字段 = 主记录字段"));
                    t.linkDetail = two[0].trimmed();
                    t.linkMaster = two[1].trimmed();
                } else {
                    parseBlock(t.masterFields, t.masterColumns, key, value);
                }
            } else if (section == QLatin1String("record")) {
                if (key == QLatin1String("pageperrecord")) {
                    t.recordPerPage = yes(value, key);
                } else if (key == QLatin1String("title")) {
                    t.recordTitle = line(value);
                    t.hasRecordTitle = true;
                } else {
                    parseBlock(t.recordFields, t.recordColumns, key, value);
                }
            } else if (section == QLatin1String("label")) {
                parseLabel(t, key, value);
            }
        }
        // Cleared so that errors about the template as a whole carry no line prefix.
        lineNo = 0;
        if (bodies.size() > 1)
            fail(QStringLiteral("[list]、[record]、[label] 只能有其中一个"));
        // With no body section the template is a list, so a template with none of the three
        // sections still needs a column.
        const QString body = bodies.value(0, QStringLiteral("list"));
        if (body == QLatin1String("list")) {
            t.body = Body::List;
            if (t.columns.isEmpty())
                fail(QStringLiteral("[list] 至少要有一个 column"));
        } else if (body == QLatin1String("record")) {
            t.body = Body::Record;
            if (t.recordFields.isEmpty())
                fail(QStringLiteral("[record] 至少要有一个 field"));
        } else {
            t.body = Body::Label;
            if (t.labelSize.isEmpty())
                fail(QStringLiteral("[label] 缺少 size"));
        }
        if (!t.groupField.isEmpty() && t.body != Body::List)
            fail(QStringLiteral("[group] 只用于 [list]"));
        // Each dimension must keep more than 10 mm between its margins, measured on the page as
        // oriented. Example: A4 landscape is 297 by 210, so with the default margins 15 + 15 = 30
        // is checked against 287, and 12 + 12 = 24 against 200.
        const QSizeF page = t.effectivePageSize();
        if (t.margins.left() + t.margins.right() >= page.width() - 10
            || t.margins.top() + t.margins.bottom() >= page.height() - 10)
            fail(QStringLiteral("页边距过大"));
    } catch (const ParseError &e) {
        if (error)
            *error = lineNo > 0 ? QStringLiteral("第 %1 行：%2").arg(lineNo).arg(e.text) : e.text;
        return false;
    }
    *out = t;
    return true;
}

bool ReportTemplate::load(const QString &path, ReportTemplate *out, QString *error)
{
    QFile f(path);
    // On an open failure, error gets Qt's message and out is untouched.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    // Removes a leading byte order mark, which trimming does not strip, so the first line is read
    // as written.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF line ends become \n before the text is split into lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return parse(text, out, error);
}
