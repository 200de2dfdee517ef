/*
 * Builds the fixed list of right codes once, in editor order, and answers lookups over it. build()
 * fills each page's codes. entries() caches the result in a function-local static, so pointers
 * from find() stay valid. codeForCommand() maps a main-window command caption back to the code
 * that enables it.
 */
#include "RightCatalogue.h"

namespace {

using namespace RightFlag;

QList<RightEntry> build()
{
    const QString sys = QStringLiteral("系统设置");
    const QString base = QStringLiteral("基础资料");
    const QString biz = QStringLiteral("客户业务管理");
    const QString chart = QStringLiteral("图表分析");
    const QString tools = QStringLiteral("工具");
    // Reference-data codes offer only insert and delete (1 | 4 = 5); the account codes offer only
    // query and print (8 | 16 = 24).
    const unsigned refFlags = Insert | Delete;
    const unsigned accountFlags = Query | Print;

    // Used for codes whose command caption equals their editor label and that the editor both
    // shows and saves.
    auto same = [](const char *code, const QString &label, const QString &page, unsigned flags) {
        return RightEntry{QString::fromLatin1(code), label, page, flags, label, true, true};
    };

    QList<RightEntry> e;
    for (const char *c : {"101", "102", "103", "104", "105", "106", "107"}) {
        static const QStringList labels = {QStringLiteral("口令设置"), QStringLiteral("用户管理"),
                                           QStringLiteral("数据备份"), QStringLiteral("数据恢复"),
                                           QStringLiteral("系统日志"), QStringLiteral("用户信息"),
                                           QStringLiteral("服务器设置")};
        // The code picks its label: "103" gives index 2, 数据备份.
        e << same(c, labels.at(QString::fromLatin1(c).toInt() - 101), sys, None);
    }
    // Import of customers and contacts (系统设置 › 数据导入).
    e << RightEntry{QStringLiteral("108"), QStringLiteral("导入客户/联系人"), sys, None, QStringLiteral("导入客户/联系人..."),
                    true, true};
    const QStringList baseLabels = {QStringLiteral("部门设置"),   QStringLiteral("地区设置"),
                                    QStringLiteral("国家信息"),   QStringLiteral("币别汇率设置"),
                                    QStringLiteral("金融机构设置"), QStringLiteral("行业类别设置"),
                                    QStringLiteral("业务类型设置"), QStringLiteral("业务来源设置"),
                                    QStringLiteral("业务状态设置"), QStringLiteral("客户级别定义"),
                                    QStringLiteral("客户状态定义"), QStringLiteral("客户来源定义")};
    // Twelve labels give codes 201 to 212.
    for (int i = 0; i < baseLabels.size(); ++i)
        e << RightEntry{QString::number(201 + i), baseLabels.at(i), base, refFlags, baseLabels.at(i), true, true};

    e << same("301", QStringLiteral("客户资料"), biz, All);
    e << same("302", QStringLiteral("联系人资料"), biz, All);
    e << same("303", QStringLiteral("业务员资料"), biz, All);
    e << same("304", QStringLiteral("业务资料"), biz, All);
    e << same("305", QStringLiteral("日程安排"), biz, All);
    e << same("306", QStringLiteral("应收账款"), biz, accountFlags);
    e << same("307", QStringLiteral("应付账款"), biz, accountFlags);
    // Duplicate customers: the window's own code; merging also needs the delete flag of 301.
    e << same("308", QStringLiteral("重复客户"), biz, None);

    // Editor label first, enabled command second: from 404 on they no longer agree.
    const QList<QPair<QString, QString>> charts = {
        {QStringLiteral("地区分布分析"), QStringLiteral("地区分布分析")},
        {QStringLiteral("按时间分析"), QStringLiteral("按时间分析")},
        {QStringLiteral("客户级别分析"), QStringLiteral("客户级别分析")},
        {QStringLiteral("客户类型分析"), QStringLiteral("客户来源分析")},
        {QStringLiteral("客户来源分析"), QStringLiteral("客户状态分析")},
        {QStringLiteral("客户状态分析"), QStringLiteral("客户行业分析")},
        {QStringLiteral("客户行业分析"), QStringLiteral("收支趋势分析")},
        {QStringLiteral("业务来源分析"), QStringLiteral("业务来源分析")},
        {QStringLiteral("业务类型分析"), QStringLiteral("业务类型分析")},
        {QStringLiteral("业务排行榜"), QStringLiteral("业务排行榜")},
        {QStringLiteral("客户排行榜"), QStringLiteral("客户排行榜")},
        {QStringLiteral("业务员绩效排行榜"), QString()},
        {QStringLiteral("资金分配分析"), QStringLiteral("业务员绩效排行榜")},
        {QStringLiteral("收支趋势分析"), QStringLiteral("资金分配分析")},
    };
    for (int i = 0; i < charts.size(); ++i) {
        // Only the last chart, i = 13, is hidden. Code 412 is shown but enables no command, since
        // its command caption is empty.
        const bool hidden = (401 + i) == 414;
        e << RightEntry{QString::number(401 + i), charts.at(i).first, chart, None, charts.at(i).second, !hidden, true};
    }

    e << same("501", QStringLiteral("公告板"), tools, None);
    // 502 is the one entry the editor neither shows nor saves; it keeps its label as its command
    // caption.
    e << RightEntry{QStringLiteral("502"), QStringLiteral("邮件群发"), tools, None, QStringLiteral("邮件群发"), false, false};
    e << same("503", QStringLiteral("信封标签"), tools, None);
    return e;
}

} // namespace

namespace RightCatalogue {

const QList<RightEntry> &entries()
{
    // Built on first use; later calls return the same list.
    static const QList<RightEntry> all = build();
    return all;
}

const RightEntry *find(const QString &code)
{
    // A linear search; the pointer refers into the cached list and stays valid for the life of the
    // program.
    for (const RightEntry &e : entries())
        if (e.code == code)
            return &e;
    return nullptr;
}

QStringList pages()
{
    // The same five page names that build() assigns, in the order they appear in the catalogue.
    return {QStringLiteral("系统设置"), QStringLiteral("基础资料"), QStringLiteral("客户业务管理"),
            QStringLiteral("图表分析"), QStringLiteral("工具")};
}

QString codeForCommand(const QString &commandCaption)
{
    // Entries without a command are skipped, so an empty caption never matches; the first entry in
    // catalogue order wins.
    for (const RightEntry &e : entries())
        if (!e.enablesCommand.isEmpty() && e.enablesCommand == commandCaption)
            return e.code;
    return QString();
}

} // namespace RightCatalogue
