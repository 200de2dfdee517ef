#include "CustomerLists.h"

#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "maintenance/FileArea.h"
#include "security/OwnerFilter.h"
#include "security/UserService.h"
#include "session/Session.h"

namespace {

DataModule &dm() { return DataModule::instance(); }

const char *const kDetails[] = {"tblLinkmans", "tblOperates", "tblCustomerState", "tblCustomerAddInfo"};

const char *const kLookups[] = {"tblVocation", "tblCountry", "tblCustDist", "tblCustLevel",
                                "tblCustState", "tblCustOrigin", "tblFinanceOrgan"};

// Puts the owner rule on the set and re-reads it once (an administrator's picker keeps the
// filter in force). A set just opened with the rule already in force is not read again.
void applyOwnerFilter(RecordSet *rs, bool keepForAdministrator, bool justOpened = false)
{
    const bool admin = CustomerLists::currentUserIsAdministrator();
    const OwnerFilter f = ListRowOwnerFilter(Session::currentUserId(), admin);
    const bool inForce = rs->filter() == f.where && rs->filterParams() == f.params;
    if ((admin && keepForAdministrator) || inForce) {
        if (!(justOpened && inForce))
            rs->refresh();
    } else {
        rs->setFilter(f.where, f.params);
    }
}

// Whether the data module's set of that name is open, without opening it.
bool isOpen(const QString &name)
{
    const RecordSet *rs = dm().findChild<RecordSet *>(name, Qt::FindDirectChildrenOnly);
    return rs && rs->isActive();
}

} // namespace

namespace CustomerLists {

bool currentUserIsAdministrator()
{
    return UserService::isAdministrator(Session::currentUserId());
}

RecordSet *prepareCustomerList()
{
    const bool wasOpen = isOpen(QStringLiteral("tblCustomers"));
    RecordSet *customers = dm().set(QStringLiteral("tblCustomers"));
    customers->cancel();
    applyOwnerFilter(customers, false, !wasOpen);
    followOwnerRule(customers);
    dm().set(QStringLiteral("tblOperates"))->clearFilter();
    dm().set(QStringLiteral("tblOperaters"))->clearFilter();
    for (const char *name : kLookups)
        dm().set(QString::fromLatin1(name));
    for (const char *name : kDetails)
        dm().set(QString::fromLatin1(name))->refresh();
    // The picker's customers, the operation editor's table and the second customer view are
    // opened by their first user (the data module loads a set on first use), not here: the
    // list must not wait for every operation of the database.
    return customers;
}

RecordSet *preparePicker()
{
    for (const char *name : kLookups)
        dm().set(QString::fromLatin1(name));
    dm().set(QStringLiteral("tblOperaters"));
    RecordSet *customers = dm().set(QStringLiteral("tblCustomers2"));
    customers->cancel();
    applyOwnerFilter(customers, true);
    followOwnerRule(customers);
    return customers;
}

void refreshCustomerList()
{
    dm().set(QStringLiteral("tblCustomers"))->refresh();
    for (const char *name : kDetails)
        dm().set(QString::fromLatin1(name))->refresh();
}

void pointFileAreaAtCurrent(RecordSet *customers)
{
    FileArea::ensureRoot();
    if (!customers || customers->isEmpty() || customers->currentRow() < 0)
        return;
    FileArea::instance().pointAtCustomer(customers->value(QStringLiteral("CustId")).toString());
}

} // namespace CustomerLists

namespace CustomerPick {

Target targetFor(Picker picker, const QString &mode)
{
    switch (picker) {
    case Picker::Contact:
        if (mode == u"联系人详细资料")
            return {QStringLiteral("qryLinkmans1"), QStringLiteral("CustID")};
        break;
    case Picker::Operation:
        if (mode == u"相关客户")
            return {QStringLiteral("tblOperates2"), QStringLiteral("CustID")};
        if (mode == u"联系客户")
            return {QStringLiteral("tblOperates2"), QStringLiteral("LinkCustID")};
        if (mode == u"联系客户1")
            return {QStringLiteral("tblOperates"), QStringLiteral("LinkCustID")};
        break;
    case Picker::Plan:
        return {QStringLiteral("qryPlan"), QStringLiteral("CustID")};
    }
    return {};
}

bool fill(const Target &target, const QString &custId)
{
    if (target.dataset.isEmpty())
        return false;
    RecordSet *rs = dm().set(target.dataset);
    if (!rs->isEditing()) {
        if (rs->currentRow() < 0)
            return false;
        rs->edit();
    }
    rs->setValue(target.column, custId);
    return true;
}

} // namespace CustomerPick
