/*
 * Holds the fixed print catalogue, built once on first use, and finds entries by id or by template
 * file. entry() turns C strings into a PrintEntry: the window and log texts are decoded as UTF-8,
 * the other fields as Latin-1. The master fields default to empty, which makes isDetail() false
 * for the list prints.
 */
#include "PrintCatalogue.h"

#include "session/AppPaths.h"

namespace PrintCatalogue {

namespace {

// Arguments follow the field order of PrintEntry, because the braces initialise its members in
// declaration order.
PrintEntry entry(const char *id, const char *window, const char *log, const char *dataset, const char *file,
                 const char *master = "", const char *masterKey = "", const char *detailKey = "")
{
    return {QString::fromLatin1(id), QString::fromUtf8(window), QString::fromUtf8(log), QString::fromLatin1(dataset),
            QString::fromLatin1(file), QString::fromLatin1(master), QString::fromLatin1(masterKey),
            QString::fromLatin1(detailKey)};
}

// The shared log texts are held once here; each prefix names its module and ends in "-打印".
QList<PrintEntry> build()
{
    const char *cust = "客户业务管理-客户资料-打印";
    const char *op = "客户业务管理-业务资料-打印";
    const char *plan = "客户业务管理-日程安排-打印";
    // Order matters to find(): frOperateDetail.frf and frPlan.frf each serve two entries, so a
    // search by file name returns OperateDetail or PlanList, whichever comes first. The detail
    // entries give the master dataset and the key column on each side, for example OperateID in
    // both tblOperates2 and tblOperateDetail.
    return {
        entry("CustomerList", "客户资料列表", cust, "tblCustomers", "frCustomers.frf"),
        entry("CustomerDetail", "客户资料编辑", cust, "tblCustomers", "frCustomerDetail.frf"),
        entry("CustomerState", "客户资料编辑-客户接触", "客户业务管理-客户资料-客户接触-打印", "tblCustomerState",
              "frCustomerState.frf", "tblCustomers", "CustId", "CustID"),
        entry("CustomerLinkman", "客户资料编辑-联系人", "客户业务管理-客户资料-联系人-打印", "tblLinkmans",
              "frCustomerLinkman.frf", "tblCustomers", "CustId", "CustID"),
        entry("CustomerOperate", "客户资料编辑-业务资料", "客户业务管理-客户资料-业务资料-打印", "tblOperates",
              "frCustomerOperate.frf", "tblCustomers", "CustId", "CustID"),
        entry("CustomerOther", "客户资料编辑-其他资料", "客户业务管理-客户资料-其他资料-打印", "tblCustomerAddInfo",
              "frCustomerOther.frf", "tblCustomers", "CustId", "CustID"),
        entry("LinkmanList", "联系人列表", "客户业务管理-联系人资料-打印", "qryLinkmans1", "frLinkmans.frf"),
        entry("LinkmanDetail", "联系人编辑", "客户业务管理-联系人资料-打印", "qryLinkmans1", "frLinkmansDetail.frf"),
        entry("OperateList", "业务资料列表", op, "tblOperates2", "frOperates.frf"),
        entry("OperateDetail", "业务资料编辑", op, "tblOperateDetail", "frOperateDetail.frf", "tblOperates2",
              "OperateID", "OperateID"),
        entry("OperaterOperateDetail", "业务资料编辑（业务员的业务）", op, "tblOperateDetail", "frOperateDetail.frf",
              "tblOperates2", "OperateID", "OperateID"),
        entry("CustomerOperateDetail", "业务资料编辑（客户的业务）", op, "tblOperates", "frOperateDetail1.frf",
              "tblCustomers", "CustId", "CustID"),
        entry("OperaterList", "业务员列表", "客户业务管理-业务员资料-打印", "tblOperaters", "frOperaters.frf"),
        entry("OperaterDetail", "业务员编辑", "客户业务管理-业务员资料-打印", "tblOperaters", "frOperaterDetail.frf"),
        entry("PlanList", "日程安排列表", plan, "qryPlan", "frPlan.frf"),
        entry("StartViewPlan", "主窗口日程安排", plan, "qryPlan", "frPlan.frf"),
        entry("PlanDetail", "日程安排编辑", plan, "qryPlan", "frPlanDetail.frf"),
        entry("Gathering", "应收账款", "客户业务管理-应收账款-打印", "qryGathering", "frGathering.frf"),
        entry("Payment", "应付账款", "客户业务管理-应付账款-打印", "qryPayment", "frPayment.frf"),
        // The envelope window writes its own log line.
        entry("Envelope", "信封标签", "", "qryLinkmans3", "frEnvelop.frf"),
        entry("EnvelopeSender", "信封标签（打印用户信息）", "", "qryLinkmans3", "frEnvelop6.frf"),
    };
}

} // namespace

// The static is built on the first call and then shared, so pointers returned by find() stay
// valid.
const QList<PrintEntry> &entries()
{
    static const QList<PrintEntry> all = build();
    return all;
}

// Ids are searched first and template files only after that. "frplan" matches no id, becomes
// "frplan.frf" and finds PlanList.
const PrintEntry *find(const QString &name)
{
    for (const PrintEntry &e : entries())
        if (e.id.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    QString file = name;
    // The extension is added only when it is missing, so "frPlan.frf" is not turned into
    // "frPlan.frf.frf".
    if (!file.endsWith(QLatin1String(".frf"), Qt::CaseInsensitive))
        file += QLatin1String(".frf");
    for (const PrintEntry &e : entries())
        if (e.templateFile.compare(file, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QString templatePath(const PrintEntry &entry)
{
    // The directory and the file name are joined with no separator added here.
    return AppPaths::reportDir() + entry.templateFile;
}

} // namespace PrintCatalogue
