/*
 * Builds the statements that fill the contact person datasets, plus the rules around them: save
 * checks, the delete check, copying a customer's values into a new contact and exporting e-mail
 * addresses. Every statement starts from BaseSelect. listStatement and queryStatement pass through
 * withOwner, which joins their conditions and, for an ordinary user, the bound owner condition.
 * addressStatement adds no owner rule. applyStatement puts a built Statement on a RecordSet, and
 * prepareContactList feeds the current user's list statement into it for qryLinkmans1 after
 * re-reading tblCustomers2.
 */
#include "ContactService.h"
#include "text/InputText.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "maintenance/FileArea.h"
#include "search/IndexedContains.h"
#include "security/OwnerFilter.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QSaveFile>

namespace ContactService {

namespace {

const QString BaseSelect = QStringLiteral("select * from tblLinkmans");

QString ownerCondition()
{
    // The owner column is quoted by the active dialect, while the parameter keeps the plain name
    // SUser that withOwner binds.
    return Database::dialect().ident(QStringLiteral("SUser")) + QStringLiteral(" = :SUser");
}

// Adds the owner rule of an ordinary user to a statement with or without a condition.
Statement withOwner(Statement s, const QStringList &conditions, const QString &userId, bool isAdministrator)
{
    QStringList where = conditions;
    // An administrator adds neither a condition nor a value. Example: one condition C for ordinary
    // user u1 gives "... where C and <SUser> = :SUser" with SUser bound to u1; an administrator
    // without conditions gets BaseSelect unchanged.
    if (!isAdministrator) {
        where << ownerCondition();
        s.params.insert(QStringLiteral("SUser"), userId);
    }
    // With no conditions at all, no where clause is added.
    if (!where.isEmpty())
        s.select += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return s;
}

// All has no column and yields an empty string, but queryStatement never asks for it; Name is
// answered by the search index instead of this column.
QString conditionColumn(Condition condition)
{
    switch (condition) {
    case Condition::All: break;
    case Condition::CustId: return QStringLiteral("CustID");
    case Condition::LinkmanId: return QStringLiteral("LinkmanID");
    case Condition::Name: return QStringLiteral("Name");
    case Condition::Duty: return QStringLiteral("Duty");
    case Condition::NickName: return QStringLiteral("NickName");
    }
    return {};
}

// "Name contains": the contact's name is copied into the search index, which answers for it.
IndexedContains::Condition nameContains(const QString &key, const QString &text)
{
    const SqlDialect &d = Database::dialect();
    return IndexedContains::build(SearchIndex::Kind::Contact, IndexedContains::Field::Name, d.ident(QStringLiteral("LinkmanID")),
                                  d.ident(QStringLiteral("Name")), key, text);
}

// Both a null and an invalid QVariant count as missing, so copyCustomerValues skips either.
bool isNull(const QVariant &v)
{
    return v.isNull() || !v.isValid();
}

} // namespace

Statement listStatement(const QString &userId, bool isAdministrator)
{
    return withOwner({BaseSelect, {}}, {}, userId, isAdministrator);
}

QStringList conditionCaptions()
{
    return {QStringLiteral("所有联系人"), QStringLiteral("客户代码"), QStringLiteral("联系人代码"),
            QStringLiteral("联系人姓名"), QStringLiteral("职务"), QStringLiteral("称呼")};
}

Statement queryStatement(Condition condition, const QString &text, const QString &userId, bool isAdministrator)
{
    Statement s{BaseSelect, {}};
    QStringList where;
    // With All, only the owner rule can narrow the list. Name goes through the search index; every
    // other condition scans its own column with the text bound as Text.
    if (condition != Condition::All) {
        const SqlDialect &d = Database::dialect();
        const IndexedContains::Condition cond =
            condition == Condition::Name
                ? nameContains(QStringLiteral("Text"), text)
                : IndexedContains::scan(d.ident(conditionColumn(condition)), QStringLiteral("Text"), text);
        where << cond.where;
        s.params.insert(cond.params);
    }
    return withOwner(s, where, userId, isAdministrator);
}

QStringList addressConditionCaptions()
{
    return {QStringLiteral("所有联系人"), QStringLiteral("客户资料"), QStringLiteral("联系人资料")};
}

Statement addressStatement(AddressCondition condition, const QString &text)
{
    Statement s{BaseSelect, {}};
    const SqlDialect &d = Database::dialect();
    // Customer matches contacts whose CustID contains the text (Text1) or whose customer's name
    // matches through the index (Text2). All adds no where clause, and no branch adds an owner
    // rule.
    if (condition == AddressCondition::Customer) {
        // The customer's code, or the name of the customer that code belongs to.
        const IndexedContains::Condition name =
            IndexedContains::build(SearchIndex::Kind::Customer, IndexedContains::Field::Name, d.ident(QStringLiteral("CustId")),
                                   d.ident(QStringLiteral("CustName")), QStringLiteral("Text2"), text);
        s.select += QStringLiteral(" where %1 or %2 in (select %3 from tblCustomers where %4)")
                        .arg(d.containsExpr(d.ident(QStringLiteral("CustID")), QStringLiteral(":Text1")),
                             d.ident(QStringLiteral("CustID")), d.ident(QStringLiteral("CustId")), name.where);
        s.params.insert(QStringLiteral("Text1"), containsPattern(text));
        s.params.insert(name.params);
    } else if (condition == AddressCondition::Contact) {
        const IndexedContains::Condition name = nameContains(QStringLiteral("Text"), text);
        s.select += QStringLiteral(" where ") + name.where;
        s.params.insert(name.params);
    }
    return s;
}

void applyStatement(RecordSet *contacts, const Statement &statement)
{
    contacts->close();
    contacts->setSelect(statement.select, statement.params);
    contacts->setOrderBy(Database::dialect().ident(QStringLiteral("LinkmanID")));
    // The statement alone decides the rows; a filter left by another window would narrow it.
    if (!contacts->filter().isEmpty())
        contacts->clearFilter();
    else
        contacts->open();
}

bool currentUserIsAdministrator()
{
    return UserService::isAdministrator(Session::currentUserId());
}

Statement listStatementForCurrentUser()
{
    return listStatement(Session::currentUserId(), currentUserIsAdministrator());
}

RecordSet *prepareContactList()
{
    DataModule &dm = DataModule::instance();
    RecordSet *customers = dm.set(QStringLiteral("tblCustomers2"));
    if (!customers->filter().isEmpty())
        customers->clearFilter();
    else
        customers->refresh();
    RecordSet *contacts = dm.set(QStringLiteral("qryLinkmans1"));
    applyStatement(contacts, listStatementForCurrentUser());
    followOwnerRule(contacts);
    return contacts;
}

void pointFileAreaAtCurrent(RecordSet *contacts)
{
    // The root folder is ensured even when there is no current contact; only pointing at a
    // customer's folder needs a current row.
    FileArea::ensureRoot();
    if (!contacts || contacts->currentRow() < 0)
        return;
    FileArea::instance().pointAtCustomer(contacts->value(QStringLiteral("CustID")).toString());
}

QString deleteRefusal() { return QStringLiteral("对不起，业务资料有该联系人信息，不能删除！"); }
QString deleteQuestion() { return QStringLiteral("您真的要删除该联系人吗？"); }
QString dialogDeleteQuestion() { return QStringLiteral("您真的要删除该联系人资料吗？"); }

bool isUsedByOperation(const QString &linkmanId)
{
    // A single operation row naming the linkman code is enough to refuse the delete.
    return Sql::exists(QStringLiteral("select * from tblOperates where LinkmanID = :LinkmanID"),
                       {{QStringLiteral("LinkmanID"), linkmanId}});
}

QList<Required> editorChecks()
{
    return {{QStringLiteral("LinkmanID"), QStringLiteral("请输入联系人代码！")},
            {QStringLiteral("Name"), QStringLiteral("请输入联系人姓名！")},
            {QStringLiteral("CustID"), QStringLiteral("请选择输入客户名称！")}};
}

QList<Required> dialogChecks()
{
    return {{QStringLiteral("LinkmanID"), QStringLiteral("请输入联系人代码！")},
            {QStringLiteral("Name"), QStringLiteral("请输入联系人姓名！")}};
}

// Tests the same columns in the same order as dialogChecks; only the name message differs.
QList<Required> dialogCloseChecks()
{
    return {{QStringLiteral("LinkmanID"), QStringLiteral("请输入联系人代码！")},
            {QStringLiteral("Name"), QStringLiteral("请输入联系人名称！")}};
}

QString closeQuestion() { return QStringLiteral("联系人资料尚未保存，保存吗？"); }

int copyCustomerValues(RecordSet *contact, RecordSet *customer)
{
    // Returns 0 without touching either set in three cases: a set is missing, the contact is not a
    // pending insert, or the customer set has no current row.
    if (!contact || !customer || contact->state() != RecordSet::State::Insert || customer->currentRow() < 0)
        return 0;
    // Pairs of customer column and contact column; only Address changes name, landing in
    // HomeAddress.
    static const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("Telephone"), QStringLiteral("Telephone")},
        {QStringLiteral("Fax"), QStringLiteral("Fax")},
        {QStringLiteral("Address"), QStringLiteral("HomeAddress")},
        {QStringLiteral("Email"), QStringLiteral("Email")},
        {QStringLiteral("HomePage"), QStringLiteral("HomePage")},
    };
    // Example: a customer with Telephone and Email set and Fax, Address and HomePage null copies
    // two values and returns 2; the contact's other fields keep what they had.
    int copied = 0;
    for (const auto &[from, to] : pairs) {
        const QVariant v = customer->value(from);
        if (isNull(v))
            continue;
        contact->setValue(to, v);
        ++copied;
    }
    return copied;
}

QByteArray emailList(const RecordSet *contacts)
{
    QByteArray out;
    if (!contacts)
        return out;
    const int column = contacts->fieldIndex(QStringLiteral("Email"));
    // A set without an Email column yields an empty list, not an error.
    if (column < 0)
        return out;
    for (int row = 0; row < contacts->recordCount(); ++row) {
        // One address per line whatever was stored: a line break in a value would add a line.
        const QString address = InputText::cleanLine(contacts->value(row, column).toString()).trimmed();
        if (address.isEmpty())
            continue;
        out += address.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool exportEmails(RecordSet *contacts, const QString &path, QString *error)
{
    // The bytes are built before the set moves to its last row; the move cannot change them, since
    // emailList reads by row index.
    const QByteArray bytes = emailList(contacts);
    if (contacts && !contacts->isEmpty())
        contacts->last();
    QSaveFile file(path);
    // A short write counts as failure, just like a failed open or commit; error receives the
    // file's message for whichever step stopped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString exportDoneMessage() { return QStringLiteral("Email地址列表导出成功！"); }

} // namespace ContactService
