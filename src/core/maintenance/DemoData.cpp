/*
 * Fills a database that has no customers with a made-up but repeatable data set: reference lists,
 * staff accounts with rights, salespeople, customers with contact persons and bank details,
 * operations with settlement items, contact records and schedule entries. Every value comes from
 * one seeded Random, so the same seed and options give the same rows as long as the order of draws
 * is unchanged. Inserter writes each table's rows through the dialect, per row or in multi-row
 * batches, and must be flushed at the end. The customer pass records each customer's region,
 * salesperson and contact range, and the later passes read that record to keep their references
 * consistent.
 */
#include "DemoData.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "db/SqliteStatement.h"
#include "duplicates/DuplicateIndex.h"
#include "search/SearchIndex.h"
#include "security/RightCatalogue.h"
#include "session/Session.h"
#include "session/WorkProgress.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <optional>
#include <memory>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform and library version, so a seed
// always gives the same data set.
class Random
{
public:
    // The seed is the whole state: two generators built with the same seed return the same
    // sequence.
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Each call moves the state on by a fixed step and scrambles the result, so the n-th
        // output depends only on the seed and n.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns 0..n-1 as the remainder of one draw, e.g. n = 10 and a draw ending in 3 gives 3. For
    // n <= 1 it returns 0 without drawing, so the stream does not advance.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // With hi < lo, below() gets a count of zero or less and the result is lo. between(22, 50) has
    // 29 possible values.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); } // both bounds included
    // The top 53 bits of a draw, scaled by 2^-53, give a value in [0, 1) that is never 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Result lies in [lo, hi); hi itself is never returned.
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // unit() is below 1 and at least 0, so p = 1 is always true and p = 0 never is.
    bool chance(double p) { return unit() < p; }
    // One draw picks the index; the list must not be empty.
    template<typename T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }
    // One draw per character, leading zeros kept: digits(3) can give "007".
    QString digits(int count)
    {
        QString s(count, QLatin1Char('0'));
        for (int i = 0; i < count; ++i)
            s[i] = QLatin1Char(char('0' + below(10)));
        return s;
    }

private:
    quint64 m_state;
};

// Rounds to cents: 1234.5678 becomes 123456.78, rounds to 123457 and returns 1234.57.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// One prepared INSERT per table, re-bound for every row or, on the server engine, for every
// batch of rows (multi-row VALUES): a statement per row costs a round trip there. Values pass
// through the dialect so dates, money and booleans are stored as everywhere else. flush() writes
// the rows still buffered. On SQLite the statement is SQLite's own (SqliteStatement).
class Inserter
{
public:
    // Both names must exist in the schema, otherwise DbError is thrown before anything is
    // prepared. The column types are kept in the order of `columns`, which is the order row()
    // expects its values in.
    Inserter(const QString &table, const QStringList &columns)
        : m_dialect(Database::dialect()), m_query(Database::connection())
    {
        const TableDef *def = Schema::table(table);
        if (!def)
            throw DbError(QStringLiteral("unknown table %1").arg(table));
        QStringList names;
        for (const QString &c : columns) {
            const ColumnDef *col = def->column(c);
            if (!col)
                throw DbError(QStringLiteral("unknown column %1.%2").arg(table, c));
            m_types << col->type;
            // Column names go through the dialect's quoting, so names such as Insert or Delete can
            // appear in the statement.
            names << m_dialect.ident(col->name);
        }
        // The head ends with "VALUES "; the placeholder groups are appended to it for either path.
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(def->name, names.join(QLatin1Char(',')));
        // On this path each row is bound and executed at once: m_batch stays 1 and nothing is ever
        // buffered.
        if (SqliteStatement::available()) {
            m_raw = std::make_unique<SqliteStatement>(m_head + placeholders());
            return;
        }
        // 999 parameters per statement is within every engine's limit.
        m_batch = m_dialect.isPostgres() ? std::max(1, 999 / int(m_types.size())) : 1;
        // m_query is prepared once for a full batch; a shorter last batch needs its own statement,
        // made in flush().
        prepare(m_query, m_batch);
        m_pending.reserve(m_batch * m_types.size());
    }

    // Values must come in the column order given to the constructor; each is converted with its
    // own column's type.
    void row(std::initializer_list<QVariant> values)
    {
        Q_ASSERT(qsizetype(values.size()) == m_types.size());
        // Counted on receipt, so rows() includes rows still buffered and equals the rows written
        // only after flush().
        ++m_rows;
        int i = 0;
        if (m_raw) {
            for (const QVariant &v : values) {
                m_raw->bind(i, m_dialect.toDb(v, m_types.at(i)));
                ++i;
            }
            // Nothing is kept back here, so flush() has no work on this path.
            m_raw->exec();
            return;
        }
        for (const QVariant &v : values)
            m_pending << m_dialect.toDb(v, m_types.at(i++));
        // A full batch is written at once and the buffer emptied.
        if (++m_buffered == m_batch)
            execute(m_query);
    }

    // Must be called after the last row: rows still buffered are written only here. Example: 100
    // rows with a batch of 43 write two full statements in row() and one of 14 rows here.
    void flush()
    {
        if (m_buffered == 0)
            return;
        // A fresh statement, since m_query is prepared for exactly m_batch row groups.
        QSqlQuery tail(Database::connection());
        prepare(tail, m_buffered);
        execute(tail);
    }
    qint64 rows() const { return m_rows; }

private:
    QString placeholders() const
    {
        // Three columns give "(?,?,?)".
        return QLatin1Char('(') + QStringList(m_types.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    }
    void prepare(QSqlQuery &q, int rows)
    {
        // `rows` copies of the group, comma-joined, after the head: two rows of three columns give
        // "... VALUES (?,?,?),(?,?,?)".
        if (!q.prepare(m_head + QStringList(rows, placeholders()).join(QLatin1Char(','))))
            throw DbError(q.lastError().text());
    }
    void execute(QSqlQuery &q)
    {
        // Positions run across all buffered rows: row r, column c is parameter r * columns + c,
        // matching the order m_pending was filled in.
        for (int i = 0; i < m_pending.size(); ++i)
            q.bindValue(i, m_pending.at(i));
        if (!q.exec())
            throw DbError(q.lastError().text());
        // The buffer is cleared only after a successful execution.
        m_pending.clear();
        m_buffered = 0;
    }

    // The open database's dialect, used for quoting and for converting every value.
    const SqlDialect &m_dialect;
    QSqlQuery m_query;
    QList<ColType> m_types;
    QString m_head;
    // Set only when SqliteStatement is available; then the QSqlQuery path is not used.
    std::unique_ptr<SqliteStatement> m_raw;
    int m_batch = 1;
    // Rows held in m_pending, always below m_batch between calls of row().
    int m_buffered = 0;
    // Flat list of converted values, columns of one row after another.
    QVariantList m_pending;
    qint64 m_rows = 0;
};

struct RefRow {
    // Unused by the plain lists (their Memo ends up null); tblCountry takes its continent from a
    // separate tuple.
    QString code, name, extra; // extra: continent or the region's country
};

struct City {
    // areaCode starts with '+' for places outside China, which changes the phone length;
    // postPrefix gets two random digits to make a six-character post code.
    QString name, areaCode, postPrefix;
};

struct Region {
    QString code, name, country;
    QList<City> cities;
};

// Items must be separated by exactly one space; two spaces would produce an empty item.
QStringList split(const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); }

// The first twelve regions are Chinese; generate() relies on that order when it draws from
// regions().at(rng.below(12)) and from chinaRegions.
const QList<Region> &regions()
{
    static const QList<Region> all = {
        {"BJ", "北京市", "CN", {{"北京", "010", "1000"}}},
        {"SH", "上海市", "CN", {{"上海", "021", "2000"}}},
        {"TJ", "天津市", "CN", {{"天津", "022", "3000"}}},
        {"GD", "广东省", "CN", {{"广州", "020", "5100"}, {"深圳", "0755", "5180"}, {"东莞", "0769", "5230"}, {"佛山", "0757", "5280"}}},
        {"ZJ", "浙江省", "CN", {{"杭州", "0571", "3100"}, {"宁波", "0574", "3150"}, {"温州", "0577", "3250"}}},
        {"JS", "江苏省", "CN", {{"南京", "025", "2100"}, {"苏州", "0512", "2150"}, {"无锡", "0510", "2140"}}},
        {"SD", "山东省", "CN", {{"济南", "0531", "2500"}, {"青岛", "0532", "2660"}, {"烟台", "0535", "2640"}}},
        {"SC", "四川省", "CN", {{"成都", "028", "6100"}, {"绵阳", "0816", "6210"}}},
        {"HB", "湖北省", "CN", {{"武汉", "027", "4300"}, {"宜昌", "0717", "4430"}}},
        {"FJ", "福建省", "CN", {{"福州", "0591", "3500"}, {"厦门", "0592", "3610"}}},
        {"HN", "河南省", "CN", {{"郑州", "0371", "4500"}, {"洛阳", "0379", "4710"}}},
        {"LN", "辽宁省", "CN", {{"沈阳", "024", "1100"}, {"大连", "0411", "1160"}}},
        {"US-CA", "加利福尼亚州", "US", {{"洛杉矶", "+1-213", "9001"}, {"旧金山", "+1-415", "9410"}}},
        {"JP-13", "东京都", "JP", {{"东京", "+81-3", "1000"}}},
        {"DE-BY", "巴伐利亚州", "DE", {{"慕尼黑", "+49-89", "8033"}}},
        {"SG", "新加坡", "SG", {{"新加坡", "+65", "0188"}}},
        {"KR-11", "首尔特别市", "KR", {{"首尔", "+82-2", "0450"}}},
    };
    return all;
}

// Rows of the reference lists, inserted where the code is not there yet.
void seedReferenceLists(const QList<qlonglong> &colours)
{
    // Codes currently in the table; the table and column names are literals of this file,
    // formatted into the query.
    auto existing = [](const QString &table, const QString &code) {
        QSet<QString> codes;
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM %2").arg(code, table));
        while (q.next())
            codes.insert(q.value(0).toString());
        return codes;
    };
    // Cycles through the colours: with three colours, positions 1 to 5 get indexes 1, 2, 0, 1, 2.
    auto colour = [&](int i) { return colours.isEmpty() ? QVariant() : QVariant(colours.at(i % colours.size())); };

    auto plainList = [&](const char *table, const char *code, const char *name, const char *colourCol,
                         const QList<RefRow> &rows) {
        const QString t = QString::fromLatin1(table), c = QString::fromLatin1(code);
        const QSet<QString> have = existing(t, c);
        QStringList cols = {c, QString::fromLatin1(name), QStringLiteral("Memo")};
        if (colourCol)
            cols << QString::fromLatin1(colourCol);
        Inserter ins(t, cols);
        // The position counts skipped rows too, so a row's colour does not depend on which codes
        // were already there.
        int i = 0;
        for (const RefRow &r : rows) {
            ++i;
            if (have.contains(r.code))
                continue;
            // A null Memo rather than an empty string when there is no extra text.
            const QVariant memo = r.extra.isEmpty() ? QVariant() : QVariant(r.extra);
            if (colourCol)
                ins.row({r.code, r.name, memo, colour(i)});
            else
                ins.row({r.code, r.name, memo});
        }
        // Each list has its own Inserter, so each needs its own flush.
        ins.flush();
    };

    // Builds code and name pairs with an empty extra, which leaves their Memo null.
    auto rows = [](std::initializer_list<std::pair<const char *, const char *>> items) {
        QList<RefRow> out;
        for (const auto &it : items)
            out << RefRow{QString::fromUtf8(it.first), QString::fromUtf8(it.second), QString()};
        return out;
    };

    plainList("tblDepartment", "DepartmentID", "DepartmentName", nullptr,
              rows({{"D01", "销售部"}, {"D02", "市场部"}, {"D03", "客服部"}, {"D04", "财务部"}, {"D05", "技术部"}}));
    plainList("tblVocation", "VocationId", "VocationName", "VocationColor",
              rows({{"V01", "制造业"}, {"V02", "批发零售"}, {"V03", "信息技术"}, {"V04", "建筑工程"},
                    {"V05", "金融服务"}, {"V06", "物流运输"}, {"V07", "医疗健康"}, {"V08", "教育培训"},
                    {"V09", "餐饮酒店"}, {"V10", "农林牧渔"}}));
    plainList("tblCustLevel", "LevelID", "LevelName", "LevelColor",
              rows({{"L1", "VIP客户"}, {"L2", "重点客户"}, {"L3", "普通客户"}, {"L4", "潜在客户"}}));
    plainList("tblCustState", "StateID", "StateName", "StateColor",
              rows({{"S1", "洽谈中"}, {"S2", "已成交"}, {"S3", "长期合作"}, {"S4", "暂停合作"}, {"S5", "已流失"}}));
    plainList("tblCustOrigin", "OriginID", "OriginName", "OriginColor",
              rows({{"C1", "电话营销"}, {"C2", "展会"}, {"C3", "网络推广"}, {"C4", "客户介绍"},
                    {"C5", "主动上门"}, {"C6", "广告"}}));
    plainList("tblOperateType", "TypeID", "TypeName", "TypeColor",
              rows({{"T1", "产品销售"}, {"T2", "技术服务"}, {"T3", "原料采购"}, {"T4", "维修保养"}, {"T5", "咨询"}}));
    plainList("tblOperateOrigin", "OriginID", "OriginName", "OriginColor",
              rows({{"P1", "老客户复购"}, {"P2", "招投标"}, {"P3", "业务员开发"}, {"P4", "合作伙伴推荐"},
                    {"P5", "网络询价"}}));
    plainList("tblOperateState", "OperateStateID", "OperateStateName", "StateColor",
              rows({{"E1", "意向"}, {"E2", "已签约"}, {"E3", "执行中"}, {"E4", "已完成"}, {"E5", "已取消"}}));
    plainList("tblFinanceOrgan", "OrganID", "OrganName", nullptr,
              rows({{"B01", "中国工商银行"}, {"B02", "中国建设银行"}, {"B03", "中国农业银行"}, {"B04", "中国银行"},
                    {"B05", "招商银行"}, {"B06", "交通银行"}}));

    {
        // Countries carry their continent in a column of its own, coloured by position as the
        // lists above are.
        const QSet<QString> have = existing(QStringLiteral("tblCountry"), QStringLiteral("CountryID"));
        Inserter ins(QStringLiteral("tblCountry"), {QStringLiteral("CountryID"), QStringLiteral("CountryName"),
                                                    QStringLiteral("CountryColor"), QStringLiteral("Continent")});
        const QList<std::tuple<const char *, const char *, const char *>> countries = {
            {"CN", "中国", "亚洲"}, {"US", "美国", "北美洲"}, {"JP", "日本", "亚洲"}, {"DE", "德国", "欧洲"},
            {"SG", "新加坡", "亚洲"}, {"KR", "韩国", "亚洲"}, {"AU", "澳大利亚", "澳洲"}, {"BR", "巴西", "南美洲"},
            {"ZA", "南非", "非洲"}};
        int i = 0;
        for (const auto &[code, name, continent] : countries) {
            ++i;
            if (!have.contains(QString::fromLatin1(code)))
                ins.row({QString::fromLatin1(code), QString::fromUtf8(name), colour(i), QString::fromUtf8(continent)});
        }
        ins.flush();
    }
    {
        // The districts come from regions(); their CountryID values are codes of the country list
        // written just above.
        const QSet<QString> have = existing(QStringLiteral("tblCustDist"), QStringLiteral("DistID"));
        Inserter ins(QStringLiteral("tblCustDist"), {QStringLiteral("DistID"), QStringLiteral("DistName"),
                                                     QStringLiteral("DistColor"), QStringLiteral("CountryID")});
        int i = 0;
        for (const Region &r : regions()) {
            ++i;
            if (!have.contains(r.code))
                ins.row({r.code, r.name, colour(i), r.country});
        }
        ins.flush();
    }
}

const QStringList &surnames()
{
    static const QStringList s = split("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 "
                                       "冯 邓 曹 彭 曾 肖 田 董 袁 潘 于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 "
                                       "姜 崔 钟 谭 陆 汪 范 金 石 廖 贾 夏 韦 方 白 邹 孟 熊 秦 邱 江 尹 薛 段 雷 "
                                       "侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 万 钱 严 武 戴 莫 孔 向 汤");
    return s;
}

const QStringList &givenChars()
{
    static const QStringList s = split("伟 芳 娜 秀 英 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 兰 霞 平 刚 桂 华 玉 萍 "
                                       "红 玲 芬 燕 彬 鹏 辉 文 斌 宇 浩 凯 建 国 志 海 晓 东 宏 俊 峰 琳 婷 雪 欣 "
                                       "佳 丹 阳 林 波 宁 健 鑫 慧 颖 晨 博 嘉 然 梅 莉 新 春 云 飞 亮 成 龙 兵");
    return s;
}

// Surname plus one given character, plus a second one in about 60% of cases.
QString personName(Random &rng)
{
    QString n = rng.pick(surnames()) + rng.pick(givenChars());
    if (rng.chance(0.6))
        n += rng.pick(givenChars());
    return n;
}

QString mobile(Random &rng)
{
    // A three-digit prefix and eight digits: eleven digits in all.
    static const QStringList prefixes = split("130 131 135 136 137 138 139 150 151 158 159 186 187 188 189 177 199");
    return rng.pick(prefixes) + rng.digits(8);
}

QString phone(Random &rng, const City &city)
{
    // "010-" followed by eight digits in China; "+65-" followed by seven abroad.
    return city.areaCode + QLatin1Char('-') + rng.digits(city.areaCode.startsWith(QLatin1Char('+')) ? 7 : 8);
}

QString street(Random &rng)
{
    static const QStringList roads = split("人民路 解放路 中山路 建设路 和平路 长江路 新华路 科技园路 滨江大道 "
                                           "胜利路 东风路 花园路 工业大道 文化路 青年路 光明路");
    static const QStringList suffix = split("大厦 广场 中心 科技园 工业园 商务楼");
    // Road, house number 1 to 999 and "号"; half of the addresses add a building and a floor from 2
    // to 28.
    QString s = rng.pick(roads) + QString::number(rng.between(1, 999)) + QStringLiteral("号");
    if (rng.chance(0.5))
        s += rng.pick(suffix) + QString::number(rng.between(2, 28)) + QStringLiteral("楼");
    return s;
}

// Every company a trading name of its own, as the register requires of firms in one city: two
// characters (three past about 112,000 companies) and a trade, spread over the names by an
// affine map that visits each once.
QString tradingName(quint64 k)
{
    static const QString pool = QStringLiteral("华信恒达宏远天成鑫源瑞丰金泰中科永盛长东博嘉禾海纳顺发兴汇通明安利佳美"
                                               "锐世航正德隆凯旋创力聚富康宁昌荣鼎立元和晟诚益辉润泽铭合众锦祥鸿运豪启威腾飞骏星耀峰宇浩");
    static const QStringList trades = split("科技 贸易 实业 电子 机械 物流 建设 医药 食品 软件 化工 纺织 光电 "
                                            "环保 家具 汽车配件 包装 信息技术");
    // p characters and t trades define the name space: p * p * t two-character names, then p * p *
    // p * t three-character ones.
    const quint64 p = quint64(pool.size());
    const quint64 t = quint64(trades.size());
    // Indexes below the two-character space use two characters, the rest three; the map then works
    // inside the chosen space only.
    const int length = k < p * p * t ? 2 : 3;
    const quint64 space = length == 2 ? p * p * t : p * p * p * t;
    // Because the multiplier and space share no factor, distinct k below the space give distinct
    // x. Indexes past the three-character space wrap round and repeat names.
    quint64 x = ((k % space) * 1000003ULL + 7919ULL) % space; // 1000003 is prime and shares no factor with space
    // x is read as mixed-radix digits: the lowest, base t, picks the trade, then each base-p digit
    // picks one character.
    const QString &trade = trades.at(int(x % t));
    x /= t;
    QString name;
    for (int i = 0; i < length; ++i, x /= p)
        name += pool.at(qsizetype(x % p));
    return name + trade;
}

QString companyName(Random &rng, const City &city, int index)
{
    static const QStringList forms = split("有限公司 股份有限公司 有限责任公司 集团有限公司");
    // About one in fifty repeats an earlier company's name under its own city or legal form:
    // the near-duplicates a real customer list holds.
    const int of = index > 0 && rng.chance(0.02) ? rng.below(index) : index;
    return city.name + tradingName(quint64(of)) + rng.pick(forms);
}

// 18-digit identity number with its check character, so it looks like the real thing.
QString identityNumber(Random &rng, const QDate &birth)
{
    // Six digits from 110000 to 659000, eight for the birth date and three random ones: 17 digits
    // before the check character.
    QString s = QString::number(rng.between(110000, 659000)) + birth.toString(QStringLiteral("yyyyMMdd"))
              + rng.digits(3);
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    // Each of the 17 digits times its weight; the sum modulo 11 picks the check character.
    for (int i = 0; i < 17; ++i)
        sum += (s.at(i).unicode() - '0') * weights[i];
    // Example: a weighted sum of 100 gives 100 % 11 = 1 and the check character '0'.
    return s + QLatin1Char(checks[sum % 11]);
}

QString code(const char *prefix, qint64 n, int width)
{
    // code("KH", 42, 6) gives "KH000042"; the width is a minimum, longer numbers are not cut.
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

struct DemoUser {
    // dept must be a code written by seedReferenceLists (D01 to D03 here).
    const char *id, *name, *dept, *duty;
};
const QList<DemoUser> &demoUsers()
{
    static const QList<DemoUser> users = {
        {"zhangwei", "张伟", "D01", "销售经理"},
        {"lina", "李娜", "D02", "市场专员"},
        {"wangfang", "王芳", "D01", "业务代表"},
        {"liuyang", "刘洋", "D03", "客服主管"},
    };
    return users;
}

// Rights of an ordinary member of staff: own password, the business windows without deleting,
// the accounts, analyses and the tools; no system administration and no reference-list editing.
void grantStaffRights(Inserter &ins, const QString &user)
{
    using namespace RightFlag;
    // The group is the code's hundreds, "305" giving 3; codes that are not numbers count as group
    // 0 and are skipped. Values follow the rights Inserter's columns: user, right, then Insert,
    // Modify, Delete, Query, Print.
    for (const RightEntry &e : RightCatalogue::entries()) {
        const int group = e.code.toInt() / 100;
        unsigned flags = 0;
        // 101, all of group 4, 501 and 503 get every flag the catalogue allows; group 3 loses
        // Delete; every other right gets no row.
        if (e.code == QLatin1String("101") || group == 4 || e.code == QLatin1String("501")
            || e.code == QLatin1String("503"))
            flags = e.flags;
        else if (group == 3)
            flags = e.flags & (Insert | Modify | Query | Print);
        else
            continue;
        ins.row({user, e.code, bool(flags & Insert), bool(flags & Modify), bool(flags & Delete), bool(flags & Query),
                 bool(flags & Print)});
    }
}

} // namespace

namespace DemoData {

// The ids in the order the accounts are listed.
QStringList userIds()
{
    QStringList ids;
    for (const DemoUser &u : demoUsers())
        ids << QString::fromLatin1(u.id);
    return ids;
}

// Throws DbError for fewer than one customer, a closed database or any existing customer row;
// otherwise returns the number of rows written per table.
Counts generate(const Options &options)
{
    if (options.customers < 1)
        throw DbError(QStringLiteral("客户数量必须大于 0"));
    if (!Database::isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    // Requiring an empty customer table means the generated KH, LX and YW codes cannot meet
    // existing ones.
    if (Sql::exists(QStringLiteral("SELECT 1 FROM tblCustomers")))
        throw DbError(QStringLiteral("数据库中已有客户资料：演示数据只写入没有客户的数据库"));

    const SqlDialect &dialect = Database::dialect();
    const bool sqlite = !dialect.isPostgres();
    // Before the transaction: the bulk load's connection settings cannot change inside one.
    std::optional<BulkLoad> bulk;
    if (options.bulk)
        bulk.emplace();

    const QDate today = options.today.isValid() ? options.today : Session::today();
    const int span = 3 * 365; // every event date lies within the three years before today
    // firstDay is 1095 days before today; customer, staff and event dates are drawn from there up
    // to yesterday.
    const qint64 firstDay = today.toJulianDay() - span;
    // Both ends are included; if `to` lies before `from`, the date is `from`.
    auto dayIn = [&](Random &r, qint64 from, qint64 to) { // to < today
        if (to < from)
            to = from;
        return QDate::fromJulianDay(from + r.below(int(to - from + 1)));
    };

    // One generator for the whole run: adding, removing or reordering any draw changes every value
    // after it for the same seed.
    Random rng(options.seed);
    Counts counts;
    TransactionGuard tx;
    const QStringList loaded = {QStringLiteral("tblOperaters"), QStringLiteral("tblCustomers"), QStringLiteral("tblLinkmans"),
                                QStringLiteral("tblCustomerAddInfo"), QStringLiteral("tblOperates"),
                                QStringLiteral("tblOperateDetail"), QStringLiteral("tblCustomerState"), QStringLiteral("tblPlan")};
    const QStringList derived = {QStringLiteral("qxrSearch"), QStringLiteral("qxrDupKey")};
    // The derived search and duplicate tables and their row triggers are left to the bulk load and
    // rebuilt once at the end.
    if (bulk)
        bulk->suspend(loaded + derived, SearchIndex::rowTriggers(dialect) + DuplicateIndex::rowTriggers(dialect));

    QList<qlonglong> colours;
    {
        // Ordered by id, so colour positions map to the same colours on every run.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT ColorID FROM tblColor ORDER BY ColorID"));
        while (q.next())
            colours << q.value(0).toLongLong();
    }
    seedReferenceLists(colours);

    struct Currency { QString id; double rate; };
    QList<Currency> currencies;
    {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT CurrID, Rate FROM tblCurrencyRate ORDER BY CurrID"));
        while (q.next())
            currencies << Currency{q.value(0).toString(), q.value(1).toDouble()};
        // With no exchange rates at all, yuan at rate 1 is added so every operation has a
        // currency.
        if (currencies.isEmpty()) {
            Inserter ins(QStringLiteral("tblCurrencyRate"), {QStringLiteral("CurrID"), QStringLiteral("CurrName"), QStringLiteral("Rate")});
            ins.row({QStringLiteral("CNY"), QStringLiteral("人民币"), 1.0});
            ins.flush();
            currencies << Currency{QStringLiteral("CNY"), 1.0};
        }
    }
    // Index of the last CNY entry; with no CNY in a non-empty table, the first currency serves
    // instead.
    int yuan = 0;
    for (int i = 0; i < currencies.size(); ++i)
        if (currencies.at(i).id == QLatin1String("CNY"))
            yuan = i;
    // 70% yuan; otherwise one of the others, evenly: with four currencies and yuan at 2, below(3)
    // gives 0, 1 or 2, mapped to 0, 1 or 3.
    auto pickCurrency = [&]() -> int {
        if (currencies.size() == 1 || rng.chance(0.7))
            return yuan;
        int i = rng.below(int(currencies.size()) - 1);
        return i >= yuan ? i + 1 : i;
    };

    // User accounts: staff without a password (chosen at their first login), never administrators.
    QStringList owners = {QStringLiteral("Admin")};
    {
        QSet<QString> have;
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT UserID FROM tblUser"));
        while (q.next())
            have.insert(q.value(0).toString());
        Inserter users(QStringLiteral("tblUser"), {QStringLiteral("UserID"), QStringLiteral("UserName"),
                                                   QStringLiteral("DeptID"), QStringLiteral("Duty"),
                                                   QStringLiteral("State"), QStringLiteral("Sys")});
        Inserter rights(QStringLiteral("tblUserRight"),
                        {QStringLiteral("UserID"), QStringLiteral("RightID"), QStringLiteral("Insert"),
                         QStringLiteral("Modify"), QStringLiteral("Delete"), QStringLiteral("Query"),
                         QStringLiteral("Print")});
        for (const DemoUser &u : demoUsers()) {
            const QString id = QString::fromLatin1(u.id);
            owners << id;
            // An existing account gets no new row, no rights and is not counted.
            if (have.contains(id))
                continue;
            users.row({id, QString::fromUtf8(u.name), QString::fromLatin1(u.dept), QString::fromUtf8(u.duty),
                       QStringLiteral("Yes"), false});
            grantStaffRights(rights, id);
            ++counts.users;
        }
        users.flush();
        rights.flush();
    }
    // 10% Admin, otherwise one of the demo accounts evenly.
    auto pickOwner = [&]() -> int { return rng.chance(0.1) ? 0 : 1 + rng.below(int(owners.size()) - 1); };

    // Salespeople.
    const int salesCount = std::max(1, options.customers / 20);
    std::vector<QString> salesNames(salesCount);
    {
        static const QStringList duties = split("业务代表 销售经理 区域经理 客户经理 销售助理");
        static const QStringList education = split("专科 本科 硕士 中专 高中");
        static const QStringList reasons = split("个人原因 家庭原因 另谋高就 合同到期");
        Inserter ins(QStringLiteral("tblOperaters"),
                     {QStringLiteral("OperaterID"), QStringLiteral("Name"), QStringLiteral("NickName"),
                      QStringLiteral("Sex"), QStringLiteral("DepartmentID"), QStringLiteral("Duty"),
                      QStringLiteral("Education"), QStringLiteral("Birth"), QStringLiteral("ID"),
                      QStringLiteral("Native"), QStringLiteral("CTelephone"), QStringLiteral("Fax"),
                      QStringLiteral("HTelephone"), QStringLiteral("Mobile"), QStringLiteral("Address"),
                      QStringLiteral("Email"), QStringLiteral("Memo"), QStringLiteral("InTime"), QStringLiteral("State"),
                      QStringLiteral("OutTime"), QStringLiteral("OutReason"), QStringLiteral("FilePath"),
                      QStringLiteral("SUser")});
        for (int i = 0; i < salesCount; ++i) {
            const QString id = code("YG", i + 1, 5);
            const Region &region = regions().at(rng.below(12)); // staff live in China
            const City &city = rng.pick(region.cities);
            const QString name = personName(rng);
            salesNames[i] = name;
            const bool male = rng.chance(0.55);
            // Days 1 to 28 exist in every month; the age is 22 to 50 by year only.
            const QDate birth = QDate(today.year() - rng.between(22, 50), rng.between(1, 12), rng.between(1, 28));
            const QDate in = dayIn(rng, firstDay, today.toJulianDay() - 1);
            const bool left = rng.chance(0.1);
            // A leaving date no earlier than the joining date and before today; null for staff
            // still employed.
            const QDate out = left ? dayIn(rng, in.toJulianDay(), today.toJulianDay() - 1) : QDate();
            // A folder only when a files directory is set, and stored only when it fits 100
            // characters; otherwise null.
            const QString folder = Session::filesDir().isEmpty() ? QString()
                                                                 : Session::filesDir() + QStringLiteral("Operaters/") + id;
            ins.row({id, name, name.left(1) + (male ? QStringLiteral("先生") : QStringLiteral("女士")),
                     male ? QStringLiteral("男") : QStringLiteral("女"), rng.chance(0.8) ? QStringLiteral("D01") : QStringLiteral("D02"),
                     rng.pick(duties), rng.pick(education), birth, identityNumber(rng, birth),
                     region.name + city.name, phone(rng, city), phone(rng, city), phone(rng, city), mobile(rng),
                     region.name + city.name + street(rng), code("sales", i + 1, 5) + QStringLiteral("@example.com"),
                     QVariant(), in, left ? QStringLiteral("离职") : QStringLiteral("在职"), out,
                     left ? QVariant(rng.pick(reasons)) : QVariant(), folder.size() <= 100 ? QVariant(folder) : QVariant(),
                     QStringLiteral("Admin")});
        }
        ins.flush();
        counts.salespeople = ins.rows();
    }

    // Customers with their contact persons and banking rows.
    const int n = options.customers;
    // At least six digits, more for larger sets: 2,000,000 customers give width 7.
    const int codeWidth = std::max(6, int(QString::number(n).size()));
    struct Cust {
        qint64 created;
        // created is a Julian day; sales indexes salesNames and the YG codes; firstContact and
        // contactCount give the customer's slice of the contact arrays; region and city index
        // regions().
        int owner, sales, firstContact, contactCount, region, city;
    };
    // One entry per customer, indexed like the KH codes minus one; later passes pick customers by
    // this index.
    std::vector<Cust> custs(n);
    std::vector<QString> contactNames;
    std::vector<quint8> contactDuty;
    // Contacts are indexed globally across customers; the reserve assumes about two per customer,
    // and the vectors still grow past it if needed.
    contactNames.reserve(size_t(n) * 2 + 16);
    contactDuty.reserve(size_t(n) * 2 + 16);
    static const QStringList contactDuties = split("总经理 副总经理 采购经理 财务主管 技术总监 销售总监 行政主管 项目经理 采购员 会计");
    {
        static const QStringList memos = split("付款及时 需要定期回访 价格敏感 有长期合作意向 注重售后服务");
        static const QStringList departments = split("采购部 财务部 技术部 总经办 行政部 销售部");
        static const QStringList hobbies = split("羽毛球 旅游 摄影 围棋 钓鱼 书法 登山 音乐 足球 茶艺");
        static const QStringList domains = split("example.com example.cn example.net example.org");
        static const QStringList banks = split("B01 B02 B03 B04 B05 B06");
        static const QStringList bankNames = split("中国工商银行 中国建设银行 中国农业银行 中国银行 招商银行 交通银行");
        static const QStringList levels = split("L1 L2 L2 L3 L3 L3 L4 L4");
        static const QStringList states = split("S1 S2 S2 S3 S3 S4 S5");
        static const QStringList origins = split("C1 C2 C3 C4 C5 C6");
        static const QStringList vocations = split("V01 V02 V03 V04 V05 V06 V07 V08 V09 V10");
        Inserter customers(QStringLiteral("tblCustomers"),
                           {QStringLiteral("CustId"), QStringLiteral("CustName"), QStringLiteral("CountryID"),
                            QStringLiteral("DistID"), QStringLiteral("City"), QStringLiteral("PostCode"),
                            QStringLiteral("Telephone"), QStringLiteral("Fax"), QStringLiteral("Address"),
                            QStringLiteral("Email"), QStringLiteral("HomePage"), QStringLiteral("VocationID"),
                            QStringLiteral("OriginID"), QStringLiteral("LevelID"), QStringLiteral("StateId"),
                            QStringLiteral("CreateDate"), QStringLiteral("OperaterID"), QStringLiteral("Memo"),
                            QStringLiteral("SUser"), QStringLiteral("MainLinkman"), QStringLiteral("MainTelephone")});
        Inserter contacts(QStringLiteral("tblLinkmans"),
                          {QStringLiteral("LinkmanID"), QStringLiteral("CustID"), QStringLiteral("Main"),
                           QStringLiteral("Name"), QStringLiteral("NickName"), QStringLiteral("Department"),
                           QStringLiteral("Duty"), QStringLiteral("Telephone"), QStringLiteral("Fax"),
                           QStringLiteral("Mobile"), QStringLiteral("HomeAddress"), QStringLiteral("Email"),
                           QStringLiteral("Enjoy"), QStringLiteral("SpecialDate"), QStringLiteral("SUser")});
        Inserter addInfo(QStringLiteral("tblCustomerAddInfo"),
                         {QStringLiteral("CustID"), QStringLiteral("BankID"), QStringLiteral("Account"),
                          QStringLiteral("BankAddress"), QStringLiteral("VATaxName"), QStringLiteral("VATaxID"),
                          QStringLiteral("VATaxAddress"), QStringLiteral("VATaxPhone"), QStringLiteral("VATaxBank"),
                          QStringLiteral("VATaxAccount")});
        const int chinaRegions = 12;
        WorkProgress customerProgress(QStringLiteral("正在生成演示客户"), QStringLiteral("个"));
        for (int i = 0; i < n; ++i) {
            customerProgress.done(i);
            Cust &c = custs[i];
            // 90% one of the twelve Chinese regions, otherwise one of the foreign ones evenly.
            c.region = rng.chance(0.9) ? rng.below(chinaRegions) : chinaRegions + rng.below(int(regions().size()) - chinaRegions);
            const Region &region = regions().at(c.region);
            c.city = rng.below(int(region.cities.size()));
            const City &city = region.cities.at(c.city);
            // A day from firstDay to yesterday.
            c.created = firstDay + rng.below(span);
            c.owner = pickOwner();
            c.sales = rng.below(salesCount);
            // Taken before this customer's contacts are pushed, so the slice starts here.
            c.firstContact = int(contactNames.size());
            // One to three contacts per customer.
            c.contactCount = 1 + rng.below(3);
            const QString custId = code("KH", i + 1, codeWidth);
            const QString name = companyName(rng, city, i);
            const QString tel = phone(rng, city);
            // Chinese addresses start with the province; foreign ones with the city.
            const QString address = (region.country == QLatin1String("CN") ? region.name : QString()) + city.name + street(rng);
            const QString owner = owners.at(c.owner);

            QString mainName, mainPhone;
            for (int k = 0; k < c.contactCount; ++k) {
                const bool male = rng.chance(0.5);
                const QString person = personName(rng);
                const int duty = rng.below(int(contactDuties.size()));
                const QString mob = mobile(rng);
                if (k == 0) {
                    mainName = person;
                    mainPhone = mob;
                }
                contactNames.push_back(person);
                contactDuty.push_back(quint8(duty));
                // The count after the push is the contact's index plus one, the same numbering
                // contactOf(c) + 1 uses for references later.
                const qint64 no = qint64(contactNames.size());
                // One digit wider than customer codes, since up to three contacts per customer can
                // pass the customer width: 999,999 customers can reach 2,999,997 contacts.
                contacts.row({code("LX", no, codeWidth + 1), custId, k == 0, person,
                              person.left(1) + (male ? QStringLiteral("先生") : QStringLiteral("女士")),
                              rng.pick(departments), contactDuties.at(duty), tel, rng.chance(0.5) ? QVariant(phone(rng, city)) : QVariant(),
                              mob, city.name + street(rng), code("c", no, codeWidth + 1) + QLatin1Char('@') + rng.pick(domains),
                              rng.chance(0.6) ? QVariant(rng.pick(hobbies)) : QVariant(),
                              rng.chance(0.3) ? QVariant(QDate(today.year() - rng.between(25, 55), rng.between(1, 12), rng.between(1, 28))) : QVariant(),
                              owner});
            }

            // The first contact's name and mobile become the customer's main contact; the
            // salesperson code matches the YG numbering above.
            customers.row({custId, name, region.country, region.code, city.name, city.postPrefix + rng.digits(2), tel,
                           rng.chance(0.6) ? QVariant(phone(rng, city)) : QVariant(), address,
                           QStringLiteral("info@") + code("kh", i + 1, codeWidth) + QStringLiteral(".example.com"),
                           rng.chance(0.4) ? QVariant(QStringLiteral("www.") + code("kh", i + 1, codeWidth) + QStringLiteral(".example.com")) : QVariant(),
                           rng.pick(vocations), rng.pick(origins), rng.pick(levels), rng.pick(states),
                           QDate::fromJulianDay(c.created), code("YG", c.sales + 1, 5),
                           rng.chance(0.2) ? QVariant(rng.pick(memos)) : QVariant(), owner, mainName, mainPhone});

            // About 30% of customers get banking and VAT details.
            if (rng.chance(0.3)) {
                const int bank = rng.below(int(banks.size()));
                const QString account = QStringLiteral("6222") + rng.digits(15);
                const QString branch = bankNames.at(bank) + city.name + QStringLiteral("分行");
                addInfo.row({custId, banks.at(bank), account, branch + street(rng), name,
                             QStringLiteral("91") + rng.digits(16), address, tel, branch, account});
            }
        }
        customers.flush();
        contacts.flush();
        addInfo.flush();
        counts.customers = customers.rows();
        counts.contacts = contacts.rows();
        counts.addInfo = addInfo.rows();
    }
    // One of the customer's own contacts, as a global index.
    auto contactOf = [&](const Cust &c) { return c.firstContact + rng.below(c.contactCount); };

    // Operations and their sub-items: receivables and payables in several currencies.
    const qint64 opCount = qint64(n) * 3;
    // Kept so that schedule entries can name an operation together with its customer.
    std::vector<int> opCustomer(static_cast<size_t>(opCount));
    {
        static const QStringList types = split("T1 T1 T1 T2 T2 T3 T4 T5");
        static const QStringList origins = split("P1 P2 P3 P4 P5");
        static const QStringList states = split("E1 E2 E3 E3 E4 E4 E4 E5");
        static const QStringList goods = split("服务器 办公设备 工业传感器 数控机床配件 软件许可 包装材料 电子元器件 "
                                               "医疗耗材 仓储服务 技术咨询 系统集成 原材料 物流运输 年度维保");
        static const QStringList titlesIn = split("销售合同 供货合同 服务协议 框架协议 订单");
        static const QStringList titlesOut = split("采购合同 外包协议 租赁合同 采购订单");
        static const QStringList remarks = split("按合同分期付款 含税价 需开具增值税专用发票 验收后付款 预付百分之三十");
        static const QStringList otherKinds = split("业务联系 拜访 招待");
        Inserter ops(QStringLiteral("tblOperates"),
                     {QStringLiteral("OperateID"), QStringLiteral("OperateTitle"), QStringLiteral("CustID"),
                      QStringLiteral("Link"), QStringLiteral("LinkCustID"), QStringLiteral("CreateDate"),
                      QStringLiteral("LinkmanID"), QStringLiteral("OriginId"), QStringLiteral("TypeID"),
                      QStringLiteral("WriteDate"), QStringLiteral("EndDate"), QStringLiteral("OperaterID"),
                      QStringLiteral("CompactAmount"), QStringLiteral("Profit"), QStringLiteral("Rate"),
                      QStringLiteral("InOrOut"), QStringLiteral("OperateStateID"), QStringLiteral("FilePath"),
                      QStringLiteral("SUser"), QStringLiteral("CurrID"), QStringLiteral("RMB")});
        Inserter details(QStringLiteral("tblOperateDetail"),
                         {QStringLiteral("OperateID"), QStringLiteral("DetailNo"), QStringLiteral("DTitle"),
                          QStringLiteral("OperateDate"), QStringLiteral("Amount"), QStringLiteral("Price"),
                          QStringLiteral("DTotal"), QStringLiteral("CurrID"), QStringLiteral("RMB"),
                          QStringLiteral("InOut"), QStringLiteral("Memo")});
        const qint64 lastDay = today.toJulianDay() - 1;
        WorkProgress operationProgress(QStringLiteral("正在生成演示业务"), QStringLiteral("笔"));
        for (qint64 i = 0; i < opCount; ++i) {
            operationProgress.done(i);
            const int ci = rng.below(n);
            opCustomer[size_t(i)] = ci;
            const Cust &c = custs[ci];
            const QString opId = code("YW", i + 1, codeWidth + 1);
            const bool incoming = rng.chance(0.65);
            const Currency &cur = currencies.at(pickCurrency());
            // Log-uniform between 2,000 and 800,000 yuan, then divided by the rate: at rate 7,
            // 70,000 yuan becomes 10,000 in that currency.
            const double amount = round2(std::exp(rng.uniform(std::log(2000.0), std::log(800000.0))) / cur.rate);
            const double profit = round2(amount * rng.uniform(0.05, 0.35));
            // No earlier than its customer's creation and no later than yesterday.
            const QDate created = dayIn(rng, c.created, lastDay);
            // Written up to ten days after creation, but never later than yesterday.
            const QDate written = QDate::fromJulianDay(std::min(lastDay, created.toJulianDay() + rng.below(11)));
            const QDate due = written.addDays(rng.between(30, 180)); // a due date may lie ahead of today
            const bool link = rng.chance(0.1);
            const QString good = rng.pick(goods);
            // Rate is profit over amount; RMB is the amount times the currency's rate.
            ops.row({opId, good + (incoming ? rng.pick(titlesIn) : rng.pick(titlesOut)), code("KH", ci + 1, codeWidth),
                     link, link ? QVariant(code("KH", rng.below(n) + 1, codeWidth)) : QVariant(), created,
                     code("LX", contactOf(c) + 1, codeWidth + 1), rng.pick(origins), rng.pick(types), written, due,
                     code("YG", rng.chance(0.7) ? c.sales + 1 : rng.below(salesCount) + 1, 5), amount, profit,
                     profit / amount, incoming ? QStringLiteral("收款") : QStringLiteral("付款"), rng.pick(states),
                     rng.chance(0.3) ? QVariant(rng.pick(remarks)) : QVariant(), owners.at(c.owner), cur.id,
                     amount * cur.rate});

            if (rng.chance(0.15))
                continue; // not yet settled at all: absent from the accounts lists
            // One to four items that together settle the drawn share of the contract.
            const int parts = rng.between(1, 4);
            double share = rng.uniform(0.3, 1.0); // part of the contract settled so far
            for (int k = 1; k <= parts; ++k) {
                const double quantity = double(rng.between(1, 10));
                // Example: amount 10,000, share 0.5, two parts, quantity 4 give price 625 and
                // total 2,500, so two such items settle 5,000; other quantities can leave a few
                // cents over or under.
                const double price = round2(amount * share / parts / quantity);
                const double total = quantity * price;
                // 85% are money received or paid; the rest are other kinds of item.
                const bool money = rng.chance(0.85);
                details.row({opId, QString::number(k),
                             (incoming ? QStringLiteral("第%1期收款") : QStringLiteral("第%1期付款")).arg(k) + QLatin1Char('-') + good,
                             dayIn(rng, written.toJulianDay(), lastDay), quantity, price, total, cur.id, total * cur.rate,
                             money ? (incoming ? QStringLiteral("收入") : QStringLiteral("支出")) : rng.pick(otherKinds),
                             rng.chance(0.2) ? QVariant(QStringLiteral("凭证号") + rng.digits(6)) : QVariant()});
            }
        }
        ops.flush();
        details.flush();
        counts.operations = ops.rows();
        counts.details = details.rows();
    }

    // Contact records.
    {
        static const QStringList linkTypes = split("电话联系 登门拜访 电子邮件联系 应邀上门 招待客户");
        static const QStringList topics = split("产品报价 合同条款洽谈 售后服务回访 催收货款 新品介绍 技术交流 "
                                                "年度合作计划 投诉处理 样品确认 交货期协调");
        Inserter ins(QStringLiteral("tblCustomerState"),
                     {QStringLiteral("CustID"), QStringLiteral("LinkDate"), QStringLiteral("LinkTime"),
                      QStringLiteral("LinkType"), QStringLiteral("Linkman"), QStringLiteral("Duty"),
                      QStringLiteral("Charge"), QStringLiteral("LinkContent"), QStringLiteral("Address"),
                      QStringLiteral("Memo")});
        const qint64 lastDay = today.toJulianDay() - 1;
        WorkProgress progress(QStringLiteral("正在生成演示客户接触记录"), QStringLiteral("条"));
        // Twice as many contact records as customers, each for a random customer and one of its
        // contacts.
        for (qint64 i = 0; i < qint64(n) * 2; ++i) {
            progress.done(i);
            const int ci = rng.below(n);
            const Cust &c = custs[ci];
            const int contact = contactOf(c);
            const int type = rng.below(int(linkTypes.size()));
            // Indexes 1, 3 and 4 of linkTypes are treated as trips: only they carry a cost and the
            // customer's city.
            const bool away = type == 1 || type == 3 || type == 4;
            const City &city = regions().at(c.region).cities.at(c.city);
            ins.row({code("KH", ci + 1, codeWidth), dayIn(rng, c.created, lastDay),
                     QStringLiteral("%1:%2:00").arg(rng.between(8, 18), 2, 10, QLatin1Char('0')).arg(rng.below(4) * 15, 2, 10, QLatin1Char('0')),
                     linkTypes.at(type), contactNames[size_t(contact)], contactDuties.at(contactDuty[size_t(contact)]),
                     away ? round2(rng.uniform(50, 3000)) : 0.0, rng.pick(topics),
                     away ? QVariant(city.name) : QVariant(), rng.chance(0.2) ? QVariant(QStringLiteral("下次联系时跟进")) : QVariant()});
        }
        ins.flush();
        counts.contactRecords = ins.rows();
    }

    // Schedule entries.
    {
        static const QStringList memos = split("回访客户了解使用情况 洽谈新合同 催收货款 技术交流 送货验收 商务宴请");
        Inserter ins(QStringLiteral("tblPlan"),
                     {QStringLiteral("PlanDate"), QStringLiteral("PlanTime"), QStringLiteral("Address"),
                      QStringLiteral("CustID"), QStringLiteral("Linkman"), QStringLiteral("OperateId"),
                      QStringLiteral("AttendMan"), QStringLiteral("Memo")});
        WorkProgress progress(QStringLiteral("正在生成演示日程安排"), QStringLiteral("条"));
        // Half as many entries as customers, at least one.
        for (qint64 i = 0; i < std::max<qint64>(1, n / 2); ++i) {
            progress.done(i);
            const bool withOp = rng.chance(0.5);
            // An operation is drawn on every pass, whether or not it is used.
            const qint64 op = rng.below(int(opCount));
            // With an operation, its own customer is taken, so CustID and OperateId agree.
            const int ci = withOp ? opCustomer[size_t(op)] : rng.below(n);
            const Cust &c = custs[ci];
            const City &city = regions().at(c.region).cities.at(c.city);
            // Any day of the three years before today; times 08 to 17 on the half hour.
            ins.row({QDate::fromJulianDay(firstDay + rng.below(span)),
                     QStringLiteral("%1:%2:00").arg(rng.between(8, 17), 2, 10, QLatin1Char('0')).arg(rng.below(2) * 30, 2, 10, QLatin1Char('0')),
                     city.name + street(rng), code("KH", ci + 1, codeWidth), contactNames[size_t(contactOf(c))],
                     withOp ? QVariant(code("YW", op + 1, codeWidth + 1)) : QVariant(), salesNames[size_t(c.sales)],
                     rng.pick(memos)});
        }
        ins.flush();
        counts.plans = ins.rows();
    }

    if (bulk) {
        // What the triggers and the catch-ups would have made, made once. The loaded tables get
        // their indexes first: the passes below look rows up by them.
        bulk->restoreIndexes(loaded);
        // The search index is filled and the duplicate keys rebuilt from the loaded rows, after
        // the loaded tables have their indexes back.
        SearchIndex::fillAfterBulkLoad();
        DuplicateIndex::rebuildAll(Database::connection());
        bulk->restoreIndexes();
        bulk->restoreTriggers();
    }
    // Everything above is committed together; the bulk load is ended only after the commit,
    // outside the transaction.
    tx.commit();
    bulk.reset();
    if (sqlite)
        Sql::exec(QStringLiteral("ANALYZE"));
    return counts;
}

} // namespace DemoData
