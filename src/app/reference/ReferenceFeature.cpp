/*
 * Registers the twelve reference-list commands in the main command table, one table row each. A
 * row gives the action name, the right code, the caption, whether it appears on the "基础资料"
 * navigation page (with art and hint), and whether a separator comes before it. Every command
 * needs its own right code. Running it switches the shell to that page and opens the list's editor
 * by right code.
 */
#include "ReferenceFeature.h"
#include "ReferenceEditor.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void ReferenceFeature::registerWith(CommandTable &table)
{
    const QString page = QStringLiteral("基础资料");
    // onNav rows also take art and hint. The others appear in the command table only, and their
    // hint stays empty.
    struct Ref { const char *name; const char *code; QString caption; bool onNav; Art art; QString hint; bool sepBefore; };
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
        // The separators split the list into four groups of three, before 204, 207 and 210.
        if (r.sepBefore)
            table.separator();
        const QString code = QString::fromLatin1(r.code);
        // The fourth argument is "基础资料-" followed by the caption, for example "基础资料-部门设置".
        Command &c = table.add(QString::fromLatin1(r.name), r.caption, QStringLiteral("基础资料"),
                               QStringLiteral("基础资料-") + r.caption)
                         .needsRight(code);
        if (r.onNav)
            c.onNavigation(page, r.art, r.hint);
        // The code and the page are captured by value, because the loop's row does not outlive
        // registration. The result of open is discarded.
        c.effect = [code, page](Shell &shell) {
            shell.setNavigationPage(page);
            ReferenceEditor::open(code, shell.windowParent());
        };
    }
}
