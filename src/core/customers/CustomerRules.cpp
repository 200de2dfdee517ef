/*
 * Holds the fixed rules of the customer windows: queries that refuse deleting a customer, contact
 * person or operation still referenced elsewhere, required-field lists, the duplicate code test
 * and the contact type pick list. Each refusal function runs existence queries through Sql::exists
 * with bound values. It returns a message, or an empty string when nothing blocks. The list
 * functions build static lists once and return references to them.
 */
#include "CustomerRules.h"

#include "db/RecordSet.h"
#include "db/Sql.h"

namespace CustomerRules {

const QList<DeleteCheck> &deleteChecks()
{
    // Order matters: deleteRefusal returns the message of the first check that finds a row, so a
    // customer with both contacts and operations is refused for its contacts.
    static const QList<DeleteCheck> checks = {
        {QStringLiteral("SELECT 1 FROM tblLinkmans WHERE CustID = :CustID"),
         QStringLiteral("对不起，该客户有联系人资料，不能删除！")},
        // Operations of the customer and operations that name it as their linked customer.
        {QStringLiteral("SELECT 1 FROM tblOperates WHERE CustID = :CustID OR LinkCustID = :LinkCustID"),
         QStringLiteral("对不起，该客户有业务资料，不能删除！")},
        {QStringLiteral("SELECT 1 FROM tblCustomerState WHERE CustID = :CustID"),
         QStringLiteral("对不起，该客户有客户接触信息，不能删除！")},
        {QStringLiteral("SELECT 1 FROM tblCustomerAddInfo WHERE CustID = :CustID"),
         QStringLiteral("对不起，该客户有其他资料信息，不能删除！")},
        {QStringLiteral("SELECT 1 FROM tblPlan WHERE CustID = :CustID"),
         QStringLiteral("对不起，该客户有日程安排，不能删除！")},
    };
    return checks;
}

QString deleteRefusal(const QString &custId)
{
    // One map carries both names for all five checks; the same code fills CustID and LinkCustID,
    // and only the operations query uses the second.
    const QVariantMap params{{QStringLiteral(":CustID"), custId}, {QStringLiteral(":LinkCustID"), custId}};
    for (const DeleteCheck &c : deleteChecks())
        if (Sql::exists(c.sql, params))
            return c.message;
    return {};
}

QString deleteQuestion() { return QStringLiteral("您真的要删除该客户吗？"); }

const QList<Required> &customerRequired()
{
    static const QList<Required> list = {
        {QStringLiteral("CustId"), QStringLiteral("请输入客户简称！")},
        {QStringLiteral("CustName"), QStringLiteral("请输入客户名称！")},
        {QStringLiteral("VocationID"), QStringLiteral("请选择输入行业类别！")},
        {QStringLiteral("OriginID"), QStringLiteral("请选择输入客户来源！")},
        {QStringLiteral("LevelID"), QStringLiteral("请选择输入客户级别！")},
        {QStringLiteral("StateId"), QStringLiteral("请选择输入客户状态！")},
        {QStringLiteral("CreateDate"), QStringLiteral("请输入客户建档日期！")},
    };
    return list;
}

const QList<Required> &contactRecordRequired()
{
    static const QList<Required> list = {
        {QStringLiteral("LinkDate"), QStringLiteral("请选择输入联系日期！")},
        {QStringLiteral("LinkTime"), QStringLiteral("请输入联系时间！")},
        {QStringLiteral("LinkType"), QStringLiteral("请选择输入联系方式！")},
        {QStringLiteral("Linkman"), QStringLiteral("请输入联系人名称！")},
        {QStringLiteral("Duty"), QStringLiteral("请输入联系人职务！")},
    };
    return list;
}

bool codeExists(const QString &custId)
{
    // Exact match on the code as given; no trimming happens here.
    return Sql::exists(QStringLiteral("SELECT CustId FROM tblCustomers WHERE CustId = :CustID"),
                       {{QStringLiteral(":CustID"), custId}});
}

QString duplicateMessage() { return QStringLiteral("对不起，该客户代码已存在！"); }

bool editAddInfo(RecordSet *addInfo)
{
    if (!addInfo)
        return false;
    // An add-info record already being edited counts as ready, with no second edit call.
    if (addInfo->isEditing())
        return true;
    // With a null master value nothing is started and false comes back.
    if (addInfo->masterValue().isNull())
        return false;
    // Example: a customer without an add-info row gets a new row appended, while one with a row
    // puts it into editing; both cases return true.
    if (addInfo->isEmpty())
        addInfo->append();
    else
        addInfo->edit();
    return true;
}

QString linkmanDeleteRefusal(const QString &linkmanId)
{
    // Any operation naming the linkman code blocks the delete; an empty string means no refusal.
    if (Sql::exists(QStringLiteral("SELECT 1 FROM tblOperates WHERE LinkmanID = :LinkmanID"),
                    {{QStringLiteral(":LinkmanID"), linkmanId}}))
        return QStringLiteral("对不起，业务资料有该联系人信息，不能删除！");
    return {};
}

QString operationDeleteRefusal(const QString &operateId)
{
    // Any detail row of the operation blocks its delete; an empty string means no refusal.
    if (Sql::exists(QStringLiteral("SELECT 1 FROM tblOperateDetail WHERE OperateID = :OperateID"),
                    {{QStringLiteral(":OperateID"), operateId}}))
        return QStringLiteral("对不起，该业务资料包括业务子项信息，不能删除！");
    return {};
}

QStringList linkTypes()
{
    return {QStringLiteral("电话联系"), QStringLiteral("登门拜访"), QStringLiteral("电子邮件联系"),
            QStringLiteral("应邀上门"), QStringLiteral("招待客户")};
}

QString customerCloseQuestion() { return QStringLiteral("客户资料数据尚未保存，保存吗？"); }
QString contactRecordCloseQuestion() { return QStringLiteral("客户接触信息尚未保存，保存吗？"); }

} // namespace CustomerRules
