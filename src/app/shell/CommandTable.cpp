/*
 * Builds the main window's command table once, on first use. registerFeatures fills a CommandTable
 * with rows and windows, sortByLayout reorders the rows by the fixed layout list, and the result
 * is kept in a function-local static that commands, windows and find all read. find keeps its own
 * name-to-position hash, built from that same list. The file also supplies the fixed menu list,
 * the navigation page names, the top button row, the enabling rule and the caption clean-up.
 */
#include "CommandTable.h"

#include "security/CurrentRights.h"

#include <QHash>

namespace MainCommands {

namespace {

const QString kSys = QStringLiteral("系统设置");
const QString kBase = QStringLiteral("基础资料");
const QString kBiz = QStringLiteral("客户业务管理");
const QString kFile = QStringLiteral("文件管理");
const QString kChart = QStringLiteral("图表分析");
const QString kTools = QStringLiteral("工具");
const QString kWindow = QStringLiteral("窗口");
const QString kHelp = QStringLiteral("帮助");

// Navigation page names; the business page is called "业务管理" there, not like its menu.
const QString kNavSys = QStringLiteral("系统设置");
const QString kNavBase = QStringLiteral("基础资料");
const QString kNavBiz = QStringLiteral("业务管理");
const QString kNavChart = QStringLiteral("图表分析");

// The menus' order, as the user sees it; the navigation column and the hidden commands follow it.
const QStringList &layout()
{
    // A command's rank is its position in this list. Names missing from it all share one rank
    // after every listed name.
    static const QStringList names = {
        // 系统设置
        "Act_Password", "Act_UserManage", "Act_Backup", "Act_Restore", "Act_SysLog", "Act_UserRegist",
        "Act_DataIn", "Act_DataInHW", "Act_ImportRecords", "Act_Server", "Act_Exit",
        // 基础资料
        "Act_Department", "Act_Region", "Act_Country", "Act_CurrencyRate", "Act_FinanceOrgan", "Act_Vocation",
        "Act_OperateStyle", "Act_OperateOrigin", "Act_OperateState", "Act_CustLevel", "Act_CustState",
        "Act_CustOrigin",
        // 客户业务管理
        "Act_Customers", "Act_Linkman", "Act_Operaters", "Act_OperatesInfo", "Act_Plan", "Act_Gathering",
        "Act_Payment", "Act_Duplicates", "Act_Assign", "Act_OperaterTrack",
        // 文件管理
        "Act_NewFile", "Act_CutFile", "Act_CopyFile",
        // 图表分析
        "Act_RegionAnalyse", "Act_TimeAnalyse", "Act_CustLevelAnalyse", "Act_CustStyleAnalyse",
        "Act_CustOriginAnalyse", "Act_CustStateAnalyse", "Act_CustVocationAnalyse", "Act_InOutAnalyse",
        "Act_OperateOriginAnalyse", "Act_OperateStyleAnalyse", "Act_OperateSortAnalyse",
        "Act_CustomerSortAnalyse", "Act_OperaterSortAnalyse", "Act_FinanceAnalyse",
        // 工具
        "Act_Board", "Act_Calculator", "Act_Calendar", "Act_SysInfo", "Act_Mail", "Act_MailLog", "Act_Envelop",
        // 窗口
        "Act_Navigation", "Act_FileArea", "Act_FileAreaButton", "Act_NavigationButton",
        // 帮助
        "Act_About", "Act_Help", "Act_WebSite", "Act_ContactUs", "Act_Upgrade",
    };
    return names;
}

const CommandTable &table()
{
    // The function-local static is initialised once, on the first call. registerFeatures therefore
    // runs exactly once, when commands, windows or find is first used.
    static const CommandTable built = [] {
        CommandTable t;
        registerFeatures(t);
        t.sortByLayout();
        return t;
    }();
    return built;
}

} // namespace

Command &Command::needsRight(const QString &code)
{
    // This overwrites any gate set earlier on the same row; the last setter called decides.
    gate = Gate::Right;
    right = code;
    return *this;
}

Command &Command::key(const QKeySequence &sequence)
{
    shortcut = sequence;
    return *this;
}

Command &Command::onNavigation(const QString &page, Art picture, const QString &tooltip)
{
    navPage = page;
    art = picture;
    hint = tooltip;
    return *this;
}

Command &CommandTable::add(const QString &name, const QString &caption, const QString &menu, const QString &logText)
{
    Command c;
    c.name = name;
    c.caption = caption;
    c.menu = menu;
    c.logText = logText;
    // A pending separator attaches to this row and is consumed, so two separator() calls in a row
    // still give a single line.
    c.separatorBefore = m_pendingSeparator;
    m_pendingSeparator = false;
    m_rows << c;
    // The reference points into m_rows and may be invalidated by the next add, since appending can
    // reallocate the list. Chain the setters on it right away.
    return m_rows.last();
}

void CommandTable::sortByLayout()
{
    const QStringList &order = layout();
    // For example, "Act_Password" ranks 0 and "Act_UserManage" ranks 1. Any unlisted name ranks
    // order.size(), which puts it after them all.
    const auto rank = [&order](const Command &c) {
        const int i = order.indexOf(c.name);
        return i < 0 ? order.size() : i;
    };
    // stable_sort keeps unlisted commands, which share one rank, in the order they were added.
    // Each row's separatorBefore moves with it.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&rank](const Command &a, const Command &b) { return rank(a) < rank(b); });
}

const QList<Menu> &menus()
{
    static const QList<Menu> all = {
        {kSys, QStringLiteral("系统设置(&S)")},   {kBase, QStringLiteral("基础资料(&B)")},
        {kBiz, QStringLiteral("客户业务管理(&C)")}, {kFile, QStringLiteral("文件管理(&F)")},
        {kChart, QStringLiteral("图表分析(&G)")}, {kTools, QStringLiteral("工具(&T)")},
        {kWindow, QStringLiteral("窗口(&W)")},    {kHelp, QStringLiteral("帮助(&H)")},
    };
    return all;
}

const QList<Command> &commands()
{
    return table().rows();
}

const Windows &windows() { return table().windows(); }

const Command *find(const QString &name)
{
    // The hash is built once from commands(); if two rows share a name, insert keeps the later
    // position.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < commands().size(); ++i)
            h.insert(commands().at(i).name, i);
        return h;
    }();
    auto it = index.constFind(name);
    // The pointer refers into the static list, which is never changed after it is built, so it
    // stays valid.
    return it == index.cend() ? nullptr : &commands().at(it.value());
}

QStringList navigationPages() { return {kNavSys, kNavBase, kNavBiz, kNavChart}; }

const QList<TopButton> &topRow()
{
    static const QList<TopButton> all = {
        {QStringLiteral("口令设置"), QStringLiteral("Act_Password"), Art::Key},
        {QStringLiteral("客户资料"), QStringLiteral("Act_Customers"), Art::Person},
        {QStringLiteral("联系人资料"), QStringLiteral("Act_Linkman"), Art::Card},
        {QStringLiteral("业务员资料"), QStringLiteral("Act_Operaters"), Art::People},
        {QStringLiteral("业务资料"), QStringLiteral("Act_OperatesInfo"), Art::Briefcase},
        {QStringLiteral("日程安排"), QStringLiteral("Act_Plan"), Art::Calendar},
        {QStringLiteral("系统导航"), QStringLiteral("Act_NavigationButton"), Art::Navigation},
        {QStringLiteral("文件管理及工具栏"), QStringLiteral("Act_FileAreaButton"), Art::Folder},
        {QStringLiteral("公司网站"), QStringLiteral("Act_WebSite"), Art::Globe},
        {QStringLiteral("帮助"), QStringLiteral("Act_Help"), Art::Help},
        {QStringLiteral("退出系统"), QStringLiteral("Act_Exit"), Art::Exit},
    };
    return all;
}

bool isEnabled(const Command &command, const CurrentRights &rights)
{
    switch (command.gate) {
    case Gate::None:
        return true;
    case Gate::Right:
        return rights.holds(command.right);
    case Gate::Admin:
        return rights.isAdmin();
    }
    // Reached only for a value outside the three gates; such a command stays disabled.
    return false;
}

QString plainCaption(const QString &caption)
{
    QString s = caption;
    // Only the first '&' is looked at; any later ones stay in the caption.
    const int amp = s.indexOf(QLatin1Char('&'));
    if (amp >= 0) {
        // "(&X)" goes as a whole; a bare "&" only loses itself.
        if (amp > 0 && s.at(amp - 1) == QLatin1Char('(') && amp + 2 < s.size() && s.at(amp + 2) == QLatin1Char(')'))
            s.remove(amp - 1, 4);
        else
            s.remove(amp, 1);
    }
    // trimmed removes any space left next to the removed marker.
    return s.trimmed();
}

QString adminOnlyMessage() { return QStringLiteral("对不起，只有系统管理员才享有该权限！"); }

} // namespace MainCommands
