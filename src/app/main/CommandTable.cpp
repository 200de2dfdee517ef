/*
 * Declares the main window's commands in one table: internal name, caption, menu, log text,
 * shortcut, access gate, an optional navigation-page entry and the action run on TfrmMain. build()
 * fills the list through Builder, right() and nav(). commands() keeps the result in a static list,
 * and find() indexes it by name. menus(), navigationPages() and topRow() fix the order of menus,
 * navigation pages and top-row buttons; each top button names a command in the table. isEnabled()
 * decides from the current user's rights whether a command may run, and plainCaption() strips the
 * mnemonic marker from a caption.
 */
#include "CommandTable.h"
#include "MainWindow.h"
#include "accounts/AccountsWindow.h"
#include "analysis/AnalysisWindows.h"
#include "assign/AssignWindow.h"
#include "assign/TrackingWindow.h"
#include "timeanalysis/MoneyAnalysisWindow.h"
#include "timeanalysis/TimeAnalysisWindow.h"
#include "board/BoardWindow.h"
#include "db/DataModule.h"
#include "contacts/ContactWindows.h"
#include "mail/EnvelopeWindow.h"
#include "mail/MailWindow.h"
#include "maintenance/BackupWindows.h"
#include "maintenance/UpgradeWindow.h"
#include "operations/OperationWindows.h"
#include "salespeople/SalespersonWindows.h"
#include "schedule/ScheduleWindows.h"
#include "customers/CustomerController.h"
#include "duplicates/TfrmDuplicates.h"
#include "maintenance/ToolsWindow.h"
#include "reference/ReferenceEditor.h"

#include "security/CurrentRights.h"

#include <QHash>

namespace MainCommands {

namespace {

// Menu keys: Command::menu holds one of these, and menus() pairs each with a display title that
// carries the mnemonic.
const QString kSys = QStringLiteral("系统设置");
const QString kBase = QStringLiteral("基础资料");
const QString kBiz = QStringLiteral("客户业务管理");
const QString kFile = QStringLiteral("文件管理");
const QString kChart = QStringLiteral("图表分析");
const QString kTools = QStringLiteral("工具");
const QString kWindow = QStringLiteral("窗口");
const QString kHelp = QStringLiteral("帮助");

// The analysis window each chart command opens.
using AnalysisOpener = void (AnalysisWindows::*)();
// Returns a member pointer to the opener for a chart command, or null for a name not in the table;
// the hash is built once on the first call.
AnalysisOpener analysisOpener(const QString &command)
{
    static const QHash<QString, AnalysisOpener> openers = {
        {QStringLiteral("Act_RegionAnalyse"), &AnalysisWindows::openRegionAnalyse},
        {QStringLiteral("Act_CustLevelAnalyse"), &AnalysisWindows::openCustLevelAnalyse},
        {QStringLiteral("Act_CustStyleAnalyse"), &AnalysisWindows::openCustStyleAnalyse},
        {QStringLiteral("Act_CustOriginAnalyse"), &AnalysisWindows::openCustOriginAnalyse},
        {QStringLiteral("Act_CustStateAnalyse"), &AnalysisWindows::openCustStateAnalyse},
        {QStringLiteral("Act_CustVocationAnalyse"), &AnalysisWindows::openCustVocationAnalyse},
        {QStringLiteral("Act_OperateOriginAnalyse"), &AnalysisWindows::openOperateOriginAnalyse},
        {QStringLiteral("Act_OperateStyleAnalyse"), &AnalysisWindows::openOperateStyleAnalyse},
        {QStringLiteral("Act_OperateSortAnalyse"), &AnalysisWindows::openOperateSortAnalyse},
        {QStringLiteral("Act_CustomerSortAnalyse"), &AnalysisWindows::openCustomerSortAnalyse},
        {QStringLiteral("Act_OperaterSortAnalyse"), &AnalysisWindows::openOperaterSortAnalyse},
    };
    return openers.value(command, nullptr);
}

using TimeAnalysisOpener = void (TimeAnalysisWindows::*)();
// Same lookup for the three time-based charts, which open through TimeAnalysisWindows instead.
TimeAnalysisOpener timeAnalysisOpener(const QString &command)
{
    static const QHash<QString, TimeAnalysisOpener> openers = {
        {QStringLiteral("Act_TimeAnalyse"), &TimeAnalysisWindows::timeAnalyse},
        {QStringLiteral("Act_InOutAnalyse"), &TimeAnalysisWindows::inOutAnalyse},
        {QStringLiteral("Act_FinanceAnalyse"), &TimeAnalysisWindows::financeAnalyse},
    };
    return openers.value(command, nullptr);
}

// Navigation page names; the business page is called "业务管理" there, not like its menu.
const QString kNavSys = QStringLiteral("系统设置");
const QString kNavBase = QStringLiteral("基础资料");
const QString kNavBiz = QStringLiteral("业务管理");
const QString kNavChart = QStringLiteral("图表分析");

// Appends rows in menu order. A separator request is stored and attached to the next row added, so
// separator() must come before the row it divides off; a request after the last row would reach no
// row.
struct Builder {
    QList<Command> rows;
    bool pendingSeparator = false;

    Command &add(const QString &name, const QString &caption, const QString &menu, const QString &logText)
    {
        Command c;
        c.name = name;
        c.caption = caption;
        c.menu = menu;
        c.logText = logText;
        c.separatorBefore = pendingSeparator;
        pendingSeparator = false;
        rows << c;
        // The returned reference points into rows and can go stale once another row is appended,
        // so each block finishes with its Command before the next add().
        return rows.last();
    }
    void separator() { pendingSeparator = true; }
};

// Gates the command on a code later passed to CurrentRights::holds, and returns the same row so
// the calls can chain.
Command &right(Command &c, const char *code)
{
    c.gate = Gate::Right;
    c.right = QString::fromLatin1(code);
    return c;
}

// Only rows passed through here get a navigation page, a pictogram and hint text.
Command &nav(Command &c, const QString &page, Art art, const QString &hint)
{
    c.navPage = page;
    c.art = art;
    c.hint = hint;
    return c;
}

// Builds the whole table in one pass. Row order is the order within each menu, and each separator
// attaches to the row that follows it.
QList<Command> build()
{
    Builder b;

    // 系统设置
    {
        // Sets the pattern most blocks follow: a right code, a shortcut, a navigation entry on the
        // system page, and an action on TfrmMain.
        Command &c = right(b.add(QStringLiteral("Act_Password"), QStringLiteral("口令设置"), kSys, QStringLiteral("系统设置-口令设置")), "101");
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+K"));
        nav(c, kNavSys, Art::Key, QStringLiteral("修改当前操作员的登录口令"));
        c.effect = [](TfrmMain &w) { w.openPasswordWindow(); };
    }
    {
        Command &c = right(b.add(QStringLiteral("Act_UserManage"), QStringLiteral("用户管理"), kSys, QStringLiteral("系统设置-用户管理")), "102");
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+U"));
        c.adminCheck = true;
        nav(c, kNavSys, Art::Users, QStringLiteral("增加、删除操作员并分配权限"));
        c.effect = [](TfrmMain &w) { w.openUserWindow(); };
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Backup"), QStringLiteral("数据备份"), kSys, QStringLiteral("系统设置-数据备份")), "103");
        c.effect = [](TfrmMain &w) { BackupWindows::openBackup(&w); };
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+B"));
        nav(c, kNavSys, Art::Disk, QStringLiteral("把数据库备份到文件"));
    }
    {
        Command &c = right(b.add(QStringLiteral("Act_Restore"), QStringLiteral("数据恢复"), kSys, QStringLiteral("系统设置-数据恢复")), "104");
        c.effect = [](TfrmMain &w) { BackupWindows::openRestore(&w); };
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+R"));
        nav(c, kNavSys, Art::Restore, QStringLiteral("从备份文件恢复数据库"));
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_SysLog"), QStringLiteral("系统日志"), kSys, QStringLiteral("系统设置-系统日志")), "105");
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+L"));
        c.adminCheck = true;
        nav(c, kNavSys, Art::Log, QStringLiteral("查看、保存和清空操作日志"));
        c.effect = [](TfrmMain &w) { w.openSysLogWindow(); };
    }
    {
        Command &c = right(b.add(QStringLiteral("Act_UserRegist"), QStringLiteral("用户信息"), kSys, QStringLiteral("系统设置-用户信息")), "106");
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+I"));
        nav(c, kNavSys, Art::Card, QStringLiteral("登记本公司的名称、地址和联系方式"));
        c.effect = [](TfrmMain &w) { w.openUserInfoWindow(); };
    }
    b.separator();
    {
        // The two import rows carry no right code and share one submenu; the flag passed to
        // openDataImport chooses the import format.
        Command &c = b.add(QStringLiteral("Act_DataIn"), QStringLiteral("掌握快名通数据导入(.dbf)"), kSys, QStringLiteral("系统设置-数据导入-掌握快名通"));
        c.submenu = QStringLiteral("数据导入");
        c.effect = [](TfrmMain &w) { w.openDataImport(false); };
    }
    {
        Command &c = b.add(QStringLiteral("Act_DataInHW"), QStringLiteral("汉王名片通数据导入(.xls)"), kSys, QStringLiteral("系统设置-数据导入-汉王名片通"));
        c.submenu = QStringLiteral("数据导入");
        c.effect = [](TfrmMain &w) { w.openDataImport(true); };
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Server"), QStringLiteral("服务器设置"), kSys, QStringLiteral("系统设置-服务器设置")), "107");
        c.effect = [](TfrmMain &w) { BackupWindows::openServerSettings(&w); };
        // Rows marked hidden stay in the table, so find() still returns them.
        c.hidden = true;
    }
    b.separator();
    {
        // Exit has no gate and no navigation page, so its pictogram is set directly; the top row's
        // exit button runs this row.
        Command &c = b.add(QStringLiteral("Act_Exit"), QStringLiteral("退出系统(&X)"), kSys, QStringLiteral("系统设置-退出系统"));
        c.art = Art::Exit;
        c.effect = [](TfrmMain &w) { w.close(); };
    }

    // 基础资料: twelve reference-list editors
    struct Ref { const char *name; const char *code; QString caption; bool onNav; Art art; QString hint; bool sepBefore; };
    // Each entry gives the command name, right code, caption, whether it appears on the navigation
    // page, its pictogram, its hint, and whether a separator comes before it.
    const QList<Ref> refs = {
        {"Act_Department", "201", QStringLiteral("部门设置"), true, Art::People, QStringLiteral("维护公司的部门列表"), false},
        {"Act_Region", "202", QStringLiteral("地区设置"), false, Art::List, {}, false},
        {"Act_Country", "203", QStringLiteral("国家信息"), false, Art::Globe, {}, false},
        {"Act_CurrencyRate", "204", QStringLiteral("币别汇率设置"), true, Art::Money, QStringLiteral("维护币别及其对人民币的汇率"), true},
        {"Act_FinanceOrgan", "205", QStringLiteral("金融机构设置"), true, Art::Bank, QStringLiteral("维护开户银行等金融机构"), false},
        {"Act_Vocation", "206", QStringLiteral("行业类别设置"), true, Art::List, QStringLiteral("维护客户所属的行业类别"), false},
        {"Act_OperateStyle", "207", QStringLiteral("业务类型设置"), true, Art::Briefcase, QStringLiteral("维护业务的类型"), true},
        {"Act_OperateOrigin", "208", QStringLiteral("业务来源设置"), true, Art::List, QStringLiteral("维护业务的来源"), false},
        {"Act_OperateState", "209", QStringLiteral("业务状态设置"), false, Art::List, {}, false},
        {"Act_CustLevel", "210", QStringLiteral("客户级别定义"), true, Art::Ranking, QStringLiteral("定义客户的级别"), true},
        {"Act_CustState", "211", QStringLiteral("客户状态定义"), true, Art::Person, QStringLiteral("定义客户的状态"), false},
        {"Act_CustOrigin", "212", QStringLiteral("客户来源定义"), false, Art::List, {}, false},
    };
    for (const Ref &r : refs) {
        if (r.sepBefore)
            b.separator();
        // The log text is 基础资料- followed by the caption, so each editor's log line follows its
        // caption.
        Command &c = right(b.add(QString::fromLatin1(r.name), r.caption, kBase, QStringLiteral("基础资料-") + r.caption), r.code);
        if (r.onNav)
            nav(c, kNavBase, r.art, r.hint);
        const QString code = QString::fromLatin1(r.code);
        // The lambda copies code, so each row opens its own list; the navigation panel switches to
        // the base-data page before the editor opens.
        c.effect = [code](TfrmMain &w) {
            w.setNavigationPage(kNavBase);
            ReferenceEditor::open(code, &w);
        };
    }

    // 客户业务管理
    {
        Command &c = right(b.add(QStringLiteral("Act_Customers"), QStringLiteral("客户资料"), kBiz, QStringLiteral("客户业务管理-客户资料")), "301");
        c.shortcut = QKeySequence(Qt::Key_F2);
        nav(c, kNavBiz, Art::Person, QStringLiteral("客户资料的查看、新增和修改"));
        c.effect = [](TfrmMain &w) { CustomerController::of(w).openList(); };
    }
    {
        Command &c = right(b.add(QStringLiteral("Act_Linkman"), QStringLiteral("联系人资料"), kBiz, QStringLiteral("客户业务管理-联系人资料")), "302");
        c.shortcut = QKeySequence(Qt::Key_F3);
        nav(c, kNavBiz, Art::Card, QStringLiteral("客户联系人的查看、新增和修改"));
        c.effect = [](TfrmMain &w) { ContactWindows::of(w).openList(); };
    }
    {
        Command &c = right(b.add(QStringLiteral("Act_Operaters"), QStringLiteral("业务员资料"), kBiz, QStringLiteral("客户业务管理-业务员资料")), "303");
        c.shortcut = QKeySequence(Qt::Key_F4);
        nav(c, kNavBiz, Art::People, QStringLiteral("业务员的资料"));
        c.effect = [](TfrmMain &w) { SalespersonWindows::of(w).openList(); };
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_OperatesInfo"), QStringLiteral("业务资料"), kBiz, QStringLiteral("客户业务管理-业务资料")), "304");
        c.shortcut = QKeySequence(Qt::Key_F5);
        nav(c, kNavBiz, Art::Briefcase, QStringLiteral("业务（合同、订单）的查看、新增和修改"));
        c.effect = [](TfrmMain &w) { OperationWindows::of(w).openList(); };
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Plan"), QStringLiteral("日程安排"), kBiz, QStringLiteral("客户业务管理-日程安排")), "305");
        c.shortcut = QKeySequence(Qt::Key_F6);
        nav(c, kNavBiz, Art::Calendar, QStringLiteral("拜访和工作的日程安排"));
        c.effect = [](TfrmMain &w) { ScheduleWindows::of(w).openList(); };
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Gathering"), QStringLiteral("应收账款"), kBiz, QStringLiteral("客户业务管理-应收账款")), "306");
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+Alt+M"));
        // Receivables and payables open the same account window type and differ only in the
        // Direction argument.
        c.effect = [](TfrmMain &w) { AccountWindows::of(w).open(DataModule::Direction::Receivable); };
        nav(c, kNavBiz, Art::Money, QStringLiteral("应收账款的统计"));
    }
    {
        Command &c = right(b.add(QStringLiteral("Act_Payment"), QStringLiteral("应付账款"), kBiz, QStringLiteral("客户业务管理-应付账款")), "307");
        c.shortcut = QKeySequence(QStringLiteral("Ctrl+Alt+N"));
        c.effect = [](TfrmMain &w) { AccountWindows::of(w).open(DataModule::Direction::Payable); };
        nav(c, kNavBiz, Art::Bank, QStringLiteral("应付账款的统计"));
    }
    // Duplicate customers and their merge.
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Duplicates"), QStringLiteral("重复客户"), kBiz, QStringLiteral("客户业务管理-重复客户")), "308");
        c.effect = [](TfrmMain &w) { TfrmDuplicates::open(&w); };
    }
    b.separator();
    {
        // Assignment and tracking use the Admin gate rather than a right code, so isEnabled asks
        // rights.isAdmin().
        Command &c = b.add(QStringLiteral("Act_Assign"), QStringLiteral("客户业务工作分配"), kBiz, QStringLiteral("客户业务管理-客户业务工作分配"));
        c.gate = Gate::Admin;
        c.effect = [](TfrmMain &w) { TfrmAssign::open(&w); };
    }
    {
        Command &c = b.add(QStringLiteral("Act_OperaterTrack"), QStringLiteral("业务员跟踪管理"), kBiz, QStringLiteral("客户业务管理-业务员跟踪管理"));
        c.gate = Gate::Admin;
        c.effect = [](TfrmMain &w) { TfrmOperaterTrack::open(&w); };
    }

    // 文件管理: no right check; the dialogs come with the file area.
    // The log line is the menu's; the file-area window only shows its dialogs.
    b.add(QStringLiteral("Act_NewFile"), QStringLiteral("新建文件"), kFile, QStringLiteral("文件管理-新建文件")).effect =
        [](TfrmMain &w) {
            // qobject_cast yields null when there is no file-area window or it is of another type,
            // and the command then does nothing.
            if (auto *tools = qobject_cast<TfrmTools *>(w.fileAreaWindow()))
                tools->showNewFileDialog();
        };
    b.add(QStringLiteral("Act_CutFile"), QStringLiteral("剪切文件"), kFile, QStringLiteral("文件管理-剪切文件")).effect =
        [](TfrmMain &w) {
            if (auto *tools = qobject_cast<TfrmTools *>(w.fileAreaWindow()))
                tools->showPasteDialog(QStringLiteral("Cut"));
        };
    b.add(QStringLiteral("Act_CopyFile"), QStringLiteral("复制文件"), kFile, QStringLiteral("文件管理-复制文件")).effect =
        [](TfrmMain &w) {
            if (auto *tools = qobject_cast<TfrmTools *>(w.fileAreaWindow()))
                tools->showPasteDialog(QStringLiteral("Copy"));
        };

    // 图表分析
    struct Chart { const char *name; const char *code; QString caption; bool hidden; bool onNav; Art art; QString hint; bool sepBefore; };
    // Fields as in Ref, with a hidden flag added; the one entry with a null code skips right() and
    // keeps Command's default gate.
    const QList<Chart> charts = {
        {"Act_RegionAnalyse", "401", QStringLiteral("地区分布分析"), false, true, Art::Pie, QStringLiteral("客户按地区的分布"), false},
        {"Act_TimeAnalyse", "402", QStringLiteral("按时间分析"), false, true, Art::Clock, QStringLiteral("按年、季度或时间段分析业务"), false},
        {"Act_CustLevelAnalyse", "403", QStringLiteral("客户级别分析"), false, true, Art::Pie, QStringLiteral("客户按级别的分布"), true},
        {"Act_CustStyleAnalyse", nullptr, QStringLiteral("客户类型分析"), true, false, Art::None, {}, false},
        {"Act_CustOriginAnalyse", "404", QStringLiteral("客户来源分析"), false, false, Art::None, {}, false},
        {"Act_CustStateAnalyse", "405", QStringLiteral("客户状态分析"), false, false, Art::None, {}, false},
        {"Act_CustVocationAnalyse", "406", QStringLiteral("客户行业分析"), false, false, Art::None, {}, false},
        {"Act_InOutAnalyse", "407", QStringLiteral("收支趋势分析"), true, false, Art::None, {}, true},
        {"Act_OperateOriginAnalyse", "408", QStringLiteral("业务来源分析"), false, true, Art::Pie, QStringLiteral("业务按来源的分布"), true},
        {"Act_OperateStyleAnalyse", "409", QStringLiteral("业务类型分析"), false, true, Art::Bars, QStringLiteral("业务按类型的分布"), false},
        {"Act_OperateSortAnalyse", "410", QStringLiteral("业务排行榜"), false, true, Art::Ranking, QStringLiteral("业务金额排行"), true},
        {"Act_CustomerSortAnalyse", "411", QStringLiteral("客户排行榜"), false, true, Art::Ranking, QStringLiteral("客户业务金额排行"), false},
        {"Act_OperaterSortAnalyse", "413", QStringLiteral("业务员绩效排行榜"), false, true, Art::Ranking, QStringLiteral("业务员业绩排行"), false},
        {"Act_FinanceAnalyse", "414", QStringLiteral("资金分配分析"), false, false, Art::None, {}, true},
    };
    for (const Chart &ch : charts) {
        if (ch.sepBefore)
            b.separator();
        Command &c = b.add(QString::fromLatin1(ch.name), ch.caption, kChart, QStringLiteral("图表分析-") + ch.caption);
        // The opener comes from the analysis table first, then from the time-analysis table; a
        // name in neither leaves effect unset. The member pointer is captured by value and
        // applied, when the command runs, to the object that of(w) returns.
        if (const auto open = analysisOpener(QString::fromLatin1(ch.name)))
            c.effect = [open](TfrmMain &w) { (AnalysisWindows::of(w).*open)(); };
        else if (const auto open = timeAnalysisOpener(QString::fromLatin1(ch.name)))
            c.effect = [open](TfrmMain &w) { (TimeAnalysisWindows::of(w).*open)(); };
        if (ch.code)
            right(c, ch.code);
        c.hidden = ch.hidden;
        if (ch.onNav)
            nav(c, kNavChart, ch.art, ch.hint);
    }

    // 工具
    {
        Command &c = right(b.add(QStringLiteral("Act_Board"), QStringLiteral("公告板"), kTools, QStringLiteral("工具-公告板")), "501");
        c.shortcut = QKeySequence(Qt::Key_F7);
        c.effect = [](TfrmMain &w) { TfrmBoard::open(&w); };
    }
    b.separator();
    // Calculator, calendar and system information carry no right code and appear on no navigation
    // page.
    b.add(QStringLiteral("Act_Calculator"), QStringLiteral("计算器"), kTools, QStringLiteral("工具-计算器")).effect =
        [](TfrmMain &w) { w.openCalculator(); };
    b.add(QStringLiteral("Act_Calendar"), QStringLiteral("日历"), kTools, QStringLiteral("工具-日历")).effect =
        [](TfrmMain &w) { w.openCalendar(); };
    b.add(QStringLiteral("Act_SysInfo"), QStringLiteral("系统信息"), kTools, QStringLiteral("工具-系统信息")).effect =
        [](TfrmMain &w) { w.openSystemInformation(); };
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Mail"), QStringLiteral("邮件群发"), kTools, QStringLiteral("工具-邮件群发")), "502");
        c.shortcut = QKeySequence(Qt::Key_F8);
        c.hidden = true;
        c.effect = [](TfrmMain &w) { openMail(w); };
    }
    b.separator();
    {
        Command &c = right(b.add(QStringLiteral("Act_Envelop"), QStringLiteral("信封标签"), kTools, QStringLiteral("工具-信封标签")), "503");
        c.shortcut = QKeySequence(Qt::Key_F9);
        c.effect = [](TfrmMain &w) { openEnvelopes(&w); };
    }

    // 窗口
    {
        // The menu item is checkable. The top-row versions below are separate rows with an empty
        // menu name, which matches none of menus().
        Command &c = b.add(QStringLiteral("Act_Navigation"), QStringLiteral("系统导航"), kWindow, QStringLiteral("窗口-系统导航"));
        c.checkable = true;
        c.art = Art::Navigation;
        c.effect = [](TfrmMain &w) { w.toggleNavigationFromMenu(); };
    }
    {
        Command &c = b.add(QStringLiteral("Act_FileArea"), QStringLiteral("文件管理及工具栏"), kWindow, QStringLiteral("窗口-文件管理及工具栏"));
        c.checkable = true;
        c.effect = [](TfrmMain &w) { w.toggleFileAreaFromMenu(); };
    }
    // The top button of the same name: same log line, but it flips the window and the tick each
    // on its own, so the two may disagree.
    {
        Command &c = b.add(QStringLiteral("Act_FileAreaButton"), QStringLiteral("文件管理及工具栏"), QString(), QStringLiteral("窗口-文件管理及工具栏"));
        c.art = Art::Folder;
        c.effect = [](TfrmMain &w) { w.toggleFileAreaFromButton(); };
    }
    // The top button "系统导航" does what the menu item does; it is a plain button, not a tick.
    {
        // Unlike the file-area pair, this button calls the same toggle as the menu item.
        Command &c = b.add(QStringLiteral("Act_NavigationButton"), QStringLiteral("系统导航"), QString(), QStringLiteral("窗口-系统导航"));
        c.art = Art::Navigation;
        c.effect = [](TfrmMain &w) { w.toggleNavigationFromMenu(); };
    }

    // 帮助
    b.add(QStringLiteral("Act_About"), QStringLiteral("关于QXR4.0"), kHelp, QStringLiteral("帮助-关于QXR2003网络版")).effect =
        [](TfrmMain &w) { w.showAbout(); };
    {
        // F1 opens help from anywhere in the main window; the Help pictogram is set directly
        // because the row has no navigation entry.
        Command &c = b.add(QStringLiteral("Act_Help"), QStringLiteral("如何使用"), kHelp, QStringLiteral("帮助-系统帮助"));
        c.shortcut = QKeySequence(Qt::Key_F1);
        c.art = Art::Help;
        c.effect = [](TfrmMain &w) { w.openHelp(); };
    }
    b.separator();
    {
        Command &c = b.add(QStringLiteral("Act_WebSite"), QStringLiteral("公司及其产品介绍"), kHelp, QStringLiteral("帮助-公司及产品介绍"));
        c.shortcut = QKeySequence(Qt::Key_F12);
        c.art = Art::Globe;
        c.effect = [](TfrmMain &w) { w.openWebSite(); };
    }
    b.add(QStringLiteral("Act_ContactUs"), QStringLiteral("联系我们..."), kHelp, QStringLiteral("帮助-联系我们")).effect =
        [](TfrmMain &w) { w.contactUs(); };
    b.separator();
    {
        Command &c = b.add(QStringLiteral("Act_Upgrade"), QStringLiteral("软件升级..."), kHelp, QStringLiteral("帮助-软件升级"));
        c.hidden = true;
        c.effect = [](TfrmMain &w) { TfrmUpdate1::open(&w); };
    }

    // Returns the list by value; commands() stores it in a static, so build() runs only once.
    return b.rows;
}

} // namespace

// Gives the menu order and titles; each entry's key matches Command::menu.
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
    // Built on the first call. C++ runs a static local's initialisation once even with concurrent
    // callers, and the returned reference stays valid for the program's life.
    static const QList<Command> all = build();
    return all;
}

const Command *find(const QString &name)
{
    // A name-to-position index built once over commands(); if two rows shared a name, insert would
    // keep the later one. The returned pointer points into the static list, and an unknown name
    // gives null.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < commands().size(); ++i)
            h.insert(commands().at(i).name, i);
        return h;
    }();
    auto it = index.constFind(name);
    return it == index.cend() ? nullptr : &commands().at(it.value());
}

// Gives the order of the navigation pages; nav() tags each navigable row with one of these names.
QStringList navigationPages() { return {kNavSys, kNavBase, kNavBiz, kNavChart}; }

// Each top button gives its own caption, the name of the command it runs and its pictogram. The
// caption can differ from the command's, as 公司网站 does for Act_WebSite.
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
    // None always passes; Right asks whether the user holds the row's right code; Admin asks
    // whether the user is an administrator.
    switch (command.gate) {
    case Gate::None:
        return true;
    case Gate::Right:
        return rights.holds(command.right);
    case Gate::Admin:
        return rights.isAdmin();
    }
    // Reached only for a gate value outside the enumerators, which is refused.
    return false;
}

QString plainCaption(const QString &caption)
{
    QString s = caption;
    // Only the first & in the caption is looked at.
    const int amp = s.indexOf(QLatin1Char('&'));
    // For 退出系统(&X) the & is at index 5, with ( at 4 and ) at 7, so four characters go from index
    // 4, leaving 退出系统. In 文件&F only the & goes.
    if (amp >= 0) {
        // "(&X)" goes as a whole; a bare "&" only loses itself.
        if (amp > 0 && s.at(amp - 1) == QLatin1Char('(') && amp + 2 < s.size() && s.at(amp + 2) == QLatin1Char(')'))
            s.remove(amp - 1, 4);
        else
            s.remove(amp, 1);
    }
    // trimmed() removes whitespace left at either end, such as a space that stood before the
    // removed marker.
    return s.trimmed();
}

// Fixed refusal text, telling the user that only the system administrator holds this right.
QString adminOnlyMessage() { return QStringLiteral("对不起，只有系统管理员才享有该权限！"); }

} // namespace MainCommands
