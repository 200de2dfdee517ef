/*
 * Builds and runs the input side of an operation editor: a RecordForm over the operations set,
 * plus hand-made customer, linked-customer and contact pick lists. Data flows both ways. follow
 * copies the current record's codes into the pick lists while m_loading is set, and each list's
 * codeChanged writes back into the record through ensureEditing, except while m_loading is set. A
 * private customer row and its contacts, re-filtered by showCustomer, feed the contact list and
 * the customer card. Save and close both run check and then store, after recomputing RMB and Rate.
 * The event filter adds Enter routing and recomputes values when fields lose focus.
 */
#include "OperateForm.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/TfrmCustomerQuery.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "grid/LookupCombo.h"
#include "maintenance/FileArea.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using Kind = FormInput::Kind;

// True only for Return or keypad Enter with no modifier besides the keypad flag. Shift+Enter, for
// example, passes through to the widget.
bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Keypad Enter carries KeypadModifier, so that flag is masked off before the no-modifier test.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// valueChanged matches these names case-insensitively, whereas shown compares kCustId exactly.
const QString kCustId = QStringLiteral("CustID");
const QString kLinkCustId = QStringLiteral("LinkCustID");
const QString kLinkmanId = QStringLiteral("LinkmanID");

} // namespace

OperateForm::OperateForm(Variant variant, RecordSet *operations, QWidget *host)
    : QObject(host), m_variant(variant), m_ops(operations)
{
    DataModule &dm = DataModule::instance();
    const bool main = variant == Variant::Main;

    // The operation's customer and its contacts, read for this editor alone: the shared customer
    // sets stand wherever other windows left them.
    m_customerRow = new RecordSet(QStringLiteral("tblCustomers"), this);
    DataModule::addCustomerLookups(m_customerRow);
    m_contacts = new RecordSet(QStringLiteral("tblLinkmans"), this);
    // Contacts are listed in LinkmanID order, and the identifier is quoted by the database
    // dialect.
    m_contacts->setOrderBy(Database::dialect().ident(QStringLiteral("LinkmanID")));
    // The contact set hangs on the customer row as its master, so re-filtering that row in
    // showCustomer and reopening the contacts narrows the list to one customer.
    m_contacts->setMaster(m_customerRow, QStringLiteral("CustId"), kCustId);

    // This form covers the plain columns. The three customer-related pick lists are built by hand
    // below.
    m_form = new RecordForm(m_ops, host);
    RecordForm &f = *m_form;
    f.add(QStringLiteral("OperateID"), QStringLiteral("业务编码："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("OperateTitle"), QStringLiteral("业务标题："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("Link"), QStringLiteral("该业务是否有相关联系客户"), InputSpec::of(Kind::Check));
    f.add(QStringLiteral("CreateDate"), QStringLiteral("建档时间："), InputSpec::of(Kind::Date));
    f.add(QStringLiteral("OriginId"), QStringLiteral("业务来源："),
          InputSpec::lookup(QStringLiteral("tblOperateOrigin"), QStringLiteral("OriginID"), QStringLiteral("OriginName")));
    f.add(QStringLiteral("TypeID"), QStringLiteral("业务类型："),
          InputSpec::lookup(QStringLiteral("tblOperateType"), QStringLiteral("TypeID"), QStringLiteral("TypeName")));
    f.add(QStringLiteral("InOrOut"), QStringLiteral("收付类型："),
          InputSpec::pick({QStringLiteral("收款"), QStringLiteral("付款")}));
    f.add(QStringLiteral("OperaterID"), QStringLiteral("业务员："),
          InputSpec::lookup(QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"), QStringLiteral("Name")));
    f.add(QStringLiteral("WriteDate"), QStringLiteral("签约日期："), InputSpec::of(Kind::Date));
    f.add(QStringLiteral("EndDate"), QStringLiteral("截止日期："), InputSpec::of(Kind::Date));
    f.add(QStringLiteral("CompactAmount"), QStringLiteral("合同金额："), InputSpec::of(Kind::Number));
    f.add(QStringLiteral("CurrID"), QStringLiteral("币别名称："),
          InputSpec::lookup(QStringLiteral("tblCurrencyRate"), QStringLiteral("CurrID"), QStringLiteral("CurrName")));
    // RMB and Rate are read-only because recomputeYuan and recomputeRate write them.
    f.add(QStringLiteral("RMB"), QStringLiteral("折人民币："), InputSpec::of(Kind::ReadOnly));
    f.add(QStringLiteral("Profit"), QStringLiteral("预计利润："), InputSpec::of(Kind::Number));
    f.add(QStringLiteral("Rate"), QStringLiteral("利润率："), InputSpec::of(Kind::ReadOnly));
    f.add(QStringLiteral("OperateStateID"), QStringLiteral("业务状态："),
          InputSpec::lookup(QStringLiteral("tblOperateState"), QStringLiteral("OperateStateID"),
                            QStringLiteral("OperateStateName")));
    f.add(QStringLiteral("FilePath"), QStringLiteral("备    注："), InputSpec::of(Kind::Memo))
        ->widget()
        ->setMaximumHeight(60);

    // The customer: a pick list over all customers in the main editor, the name alone where the
    // editor is tied to one customer.
    auto *custLabel = new QLabel(QStringLiteral("相关客户："), host);
    QWidget *custWidget = nullptr;
    // Only the main variant creates m_customer. In the scoped variant it stays null, and shown,
    // follow and check all test for that.
    if (main) {
        m_customer = new LookupCombo(host);
        m_customer->setObjectName(kCustId);
        m_customer->setSource(dm.set(QStringLiteral("tblCustomers2")), QStringLiteral("CustId"), QStringLiteral("CustName"));
        labelInput(custLabel, m_customer);
        m_customerPick = new QPushButton(QStringLiteral("查询..."), host);
        m_customerPick->setAutoDefault(false);
        custWidget = withHelper(m_customer, m_customerPick, host);
        // The filter on this combo clears the customers filter when it gains focus, and moves
        // focus to Link on Enter.
        m_customer->installEventFilter(this);
        connect(m_customerPick, &QPushButton::clicked, this, [this] { pickCustomer(false); });
        connect(m_customer, &LookupCombo::codeChanged, this, [this](const QString &code) {
            // follow sets m_loading while it pushes record values into the lists, so those setCode
            // calls do not write back or put the record into edit.
            if (m_loading)
                return;
            CommandRunner::guarded(m_form->owner(), [&] {
                ensureEditing();
                // An empty code is stored as a null value, not an empty string. The same holds for
                // LinkCustID and LinkmanID.
                m_ops->setValue(kCustId, code.isEmpty() ? QVariant() : QVariant(code));
            });
        });
    } else {
        auto *name = new QLabel(host);
        name->setObjectName(QStringLiteral("CustName"));
        name->setFrameShape(QFrame::StyledPanel);
        name->setMinimumHeight(22);
        labelInput(custLabel, name);
        custWidget = name;
        // Shows the operation set's own CustName column, or blank when there is no current row.
        const auto showName = [this, name] {
            name->setText(m_ops->currentRow() >= 0 ? m_ops->value(QStringLiteral("CustName")).toString() : QString());
        };
        // Moving the row, resetting the model and changing the set's state each refresh the shown
        // name.
        connect(m_ops, &RecordSet::currentRowChanged, name, showName);
        connect(m_ops, &QAbstractItemModel::modelReset, name, showName);
        connect(m_ops, &RecordSet::stateChanged, name, showName);
    }

    auto *linkLabel = new QLabel(QStringLiteral("联系客户："), host);
    m_linkCustomer = new LookupCombo(host);
    m_linkCustomer->setObjectName(kLinkCustId);
    // The linked-customer list draws on all customers in the main editor and on qryCustomers1 in
    // the scoped one.
    m_linkCustomer->setSource(dm.set(main ? QStringLiteral("tblCustomers2") : QStringLiteral("qryCustomers1")),
                              QStringLiteral("CustId"), QStringLiteral("CustName"));
    labelInput(linkLabel, m_linkCustomer);
    m_linkPick = new QPushButton(QStringLiteral("查询..."), host);
    m_linkPick->setAutoDefault(false);
    connect(m_linkPick, &QPushButton::clicked, this, [this] { pickCustomer(true); });
    connect(m_linkCustomer, &LookupCombo::codeChanged, this, [this](const QString &code) {
        if (m_loading)
            return;
        CommandRunner::guarded(m_form->owner(), [&] {
            ensureEditing();
            m_ops->setValue(kLinkCustId, code.isEmpty() ? QVariant() : QVariant(code));
        });
    });

    auto *contactLabel = new QLabel(QStringLiteral("联系人："), host);
    // The contact list draws on the private m_contacts, so it offers only the contacts of the
    // customer shown.
    m_contact = new CodeCombo(host);
    m_contact->setObjectName(kLinkmanId);
    m_contact->setSource(m_contacts, kLinkmanId, QStringLiteral("Name"));
    labelInput(contactLabel, m_contact);
    connect(m_contact, &CodeCombo::codeChanged, this, [this](const QString &code) {
        if (m_loading)
            return;
        CommandRunner::guarded(m_form->owner(), [&] {
            ensureEditing();
            m_ops->setValue(kLinkmanId, code.isEmpty() ? QVariant() : QVariant(code));
        });
    });

    // Laid out as the fields belong together; Enter follows the declared order with the pick
    // lists passed through by hand.
    FormGrid grid(host);
    // Puts a form column's label and input on the grid. wide is used only by the memo.
    const auto place = [&](const QString &column, bool wide = false) {
        grid.place(f.label(column), f.input(column)->widget(), wide);
    };
    grid.place(f.label(QStringLiteral("OperateID")),
               withHelper(f.input(QStringLiteral("OperateID"))->widget(),
                          new QLabel(QStringLiteral("（请输入唯一业务编码标识）"), host), host));
    place(QStringLiteral("OperateTitle"));
    grid.place(custLabel, custWidget);
    grid.place(f.label(QStringLiteral("Link")), f.input(QStringLiteral("Link"))->widget());
    grid.place(linkLabel, withHelper(m_linkCustomer, m_linkPick, host));
    place(QStringLiteral("CreateDate"));
    grid.place(contactLabel, m_contact);
    // The loop order is the grid order, and with it the declared Enter order after CreateDate.
    for (const char *column : {"OriginId", "TypeID", "InOrOut", "OperaterID", "WriteDate", "EndDate", "CompactAmount",
                               "CurrID", "RMB", "Profit", "Rate", "OperateStateID"})
        place(QString::fromLatin1(column));
    place(QStringLiteral("FilePath"), true);

    // OperateTitle, Link and CreateDate are filtered for the Enter routing. CompactAmount and
    // Profit are filtered for the recompute when they lose focus.
    for (const char *column : {"OperateTitle", "Link", "CreateDate", "CompactAmount", "Profit"})
        f.input(QString::fromLatin1(column))->focusTarget()->installEventFilter(this);
    m_linkCustomer->installEventFilter(this);
    m_contact->installEventFilter(this);

    // Toggling the Link check enables or disables the linked-customer controls at once, before
    // anything is stored.
    connect(f.input(QStringLiteral("Link")), &FormInput::edited, this, [this] { updateLinkEnabled(); });
    connect(f.input(QStringLiteral("CurrID")), &FormInput::edited, this, [this] {
        CommandRunner::guarded(m_form->owner(), [this] {
            // With no currency chosen, nothing is recomputed and no edit is started.
            if (shown(QStringLiteral("CurrID")).isEmpty())
                return;
            ensureEditing();
            recomputeYuan();
        });
    });

    // Runs inside guarded because follow calls showCustomer, which re-filters and reopens the
    // customer and contact sets.
    const auto follow = [this] { CommandRunner::guarded(m_form->owner(), [this] { this->follow(); }); };
    connect(m_ops, &RecordSet::currentRowChanged, this, follow);
    connect(m_ops, &RecordSet::reloaded, this, follow);
    connect(m_ops, &RecordSet::stateChanged, this, follow);
    connect(m_ops, &QAbstractItemModel::modelReset, this, follow);
    // Only changes to CustID, LinkCustID, LinkmanID or Link re-run follow. Edits to other columns
    // leave the pick lists alone.
    connect(m_ops, &RecordSet::valueChanged, this, [this, follow](int column) {
        const QString name = m_ops->fieldName(column);
        if (name.compare(kCustId, Qt::CaseInsensitive) == 0 || name.compare(kLinkCustId, Qt::CaseInsensitive) == 0
            || name.compare(kLinkmanId, Qt::CaseInsensitive) == 0 || name.compare(QStringLiteral("Link"), Qt::CaseInsensitive) == 0)
            follow();
    });
    follow(); // the caller may have positioned the cursor before building the editor
}

void OperateForm::focusCode() { m_form->focus(QStringLiteral("OperateID")); }

// The text the user sees for a column, which check passes to the rules. In the scoped variant,
// CustID always reads empty because there is no combo.
QString OperateForm::shown(const QString &column) const
{
    if (column == kCustId)
        return m_customer ? m_customer->matchedText() : QString();
    return m_form->input(column)->shownText();
}

void OperateForm::updateLinkEnabled()
{
    // Reads the checkbox input rather than the stored record, so an unsaved toggle already counts.
    const bool on = m_form->input(QStringLiteral("Link"))->value().toBool();
    m_linkCustomer->setEnabled(on);
    m_linkPick->setEnabled(on);
}

void OperateForm::follow()
{
    const bool row = m_ops->currentRow() >= 0;
    m_loading = true;
    // With no current row, every list is cleared and the customer row is filtered on an empty id.
    const QString custId = row ? m_ops->value(kCustId).toString() : QString();
    if (m_customer)
        m_customer->setCode(custId);
    m_linkCustomer->setCode(row ? m_ops->value(kLinkCustId).toString() : QString());
    showCustomer(custId);
    m_contact->setCode(row ? m_ops->value(kLinkmanId).toString() : QString());
    m_loading = false;
    // Runs after m_loading is cleared and reads the Link input, which the form keeps in step with
    // the record.
    updateLinkEnabled();
}

void OperateForm::showCustomer(const QString &custId)
{
    // A requery runs only when the id changes or the row is not yet active. For example, moving
    // between two operations of the same customer filters the row once.
    if (m_customerRow->isActive() && custId == m_shownCustomer)
        return;
    m_shownCustomer = custId;
    // The id is bound as the named parameter code, not spliced into the filter text.
    m_customerRow->setFilter(Database::dialect().ident(QStringLiteral("CustId")) + QStringLiteral(" = :code"),
                             {{QStringLiteral("code"), custId}});
    // The contacts are reopened after the master row changes, so they belong to the new customer.
    m_contacts->open();
}

// Puts the record into edit before a write: if it is already editing, nothing happens; if there is
// no current row, a new record is appended; otherwise the current record goes into edit.
void OperateForm::ensureEditing()
{
    if (m_ops->isEditing())
        return;
    if (m_ops->currentRow() < 0)
        m_ops->append();
    else
        m_ops->edit();
}

void OperateForm::recomputeYuan()
{
    // A null rate leaves RMB as it was.
    const QVariant rate = OperationRules::currencyRate(m_ops->value(QStringLiteral("CurrID")).toString());
    if (rate.isNull())
        return;
    // RMB is derived from CompactAmount and the rate, using the rule in OperationRules::yuan.
    m_ops->setValue(QStringLiteral("RMB"), OperationRules::yuan(m_ops->value(QStringLiteral("CompactAmount")), rate));
}

void OperateForm::recomputeRate()
{
    // Recomputed here without any test. storeFromClose calls this only when CompactAmount is
    // non-zero.
    m_ops->setValue(QStringLiteral("Rate"), OperationRules::profitRate(m_ops->value(QStringLiteral("Profit")),
                                                                       m_ops->value(QStringLiteral("CompactAmount"))));
}

bool OperateForm::check(bool closing)
{
    // Only the first failing rule is reported. closing lets the rules tell the close path from 保存.
    const OperationRules::Check failed = OperationRules::firstFailure(
        m_variant, closing, [this](const QString &column) { return shown(column); });
    if (failed.column.isEmpty())
        return true;
    Prompter::warn(m_form->owner(), failed.message);
    // A CustID failure focuses the combo directly, because the RecordForm holds no CustID input.
    if (failed.column == kCustId && m_customer)
        m_customer->setFocus(Qt::OtherFocusReason);
    else
        m_form->focus(failed.column);
    return false;
}

void OperateForm::pointFiles()
{
    const QString custId = m_ops->currentRow() >= 0 ? m_ops->value(kCustId).toString() : QString();
    // Points at the root first, so an operation without a customer leaves the file area at the
    // root.
    FileArea::instance().pointAtRoot();
    if (!custId.isEmpty())
        FileArea::instance().pointAtCustomer(custId);
}

void OperateForm::storeFromSave()
{
    pointFiles();
    // The file area is re-pointed even when there is no edit to store.
    if (!m_ops->isEditing())
        return;
    // RMB is refreshed only when a currency is shown, while Rate is always refreshed before
    // storing.
    if (!shown(QStringLiteral("CurrID")).isEmpty())
        recomputeYuan();
    recomputeRate();
    m_form->store(true);
}

void OperateForm::storeFromClose()
{
    // This path does not test for an edit, because settleBeforeClose returns early unless the set
    // is editing.
    pointFiles();
    if (!shown(QStringLiteral("CurrID")).isEmpty())
        recomputeYuan();
    // A zero amount leaves Rate untouched on close, whereas the save path recomputes it anyway.
    if (m_ops->value(QStringLiteral("CompactAmount")).toDouble() != 0.0)
        recomputeRate();
    m_form->store(false);
}

bool OperateForm::settlePending(const QString &question)
{
    // With nothing pending, an open edit is cancelled quietly. For example, pressing 新增 and then
    // moving without typing drops the blank record.
    if (!m_form->isPending()) {
        if (m_ops->isEditing())
            m_ops->cancel();
        return true;
    }
    return settleBeforeClose(question);
}

bool OperateForm::startNew(const QString &question)
{
    // If settling is refused, no new record is appended.
    if (!settlePending(question))
        return false;
    DataModule::instance().set(QStringLiteral("tblLinkmans2"))->refresh();
    m_ops->append();
    focusCode();
    return true;
}

bool OperateForm::save()
{
    bool ok = false;
    // ok stays false when check fails, and also when the lambda does not reach its end.
    CommandRunner::run(m_form->owner(), QStringLiteral("客户业务管理-业务资料-保存"), [&] {
        if (!check(false))
            return;
        storeFromSave();
        ok = true;
    });
    return ok;
}

bool OperateForm::settleBeforeClose(const QString &question)
{
    if (!m_ops->isEditing())
        return true;
    // Answering no cancels the edit and still returns true, so the caller goes on to close or
    // move.
    if (!Prompter::yesNo(m_form->owner(), question)) {
        m_ops->cancel();
        return true;
    }
    // After a yes, a failed check returns false and keeps the edit open so it can be corrected.
    if (!check(true))
        return false;
    // The result reports whether storing finished inside guarded.
    return CommandRunner::guarded(m_form->owner(), [this] { storeFromClose(); });
}

void OperateForm::printSubItems(const QString &entryId)
{
    const PrintEntry *entry = PrintCatalogue::find(entryId);
    // Nothing is printed without a catalogue entry and a current row.
    if (!entry || m_ops->currentRow() < 0)
        return;
    RecordSet *details = DataModule::instance().set(QStringLiteral("tblOperateDetail"));
    QVariantMap master;
    // Every field of the current operation goes into the master map, and the detail rows come from
    // the shared tblOperateDetail set.
    for (int c = 0; c < m_ops->fieldCount(); ++c)
        master.insert(m_ops->fieldName(c), m_ops->value(m_ops->currentRow(), c));
    ReportJob::preview(m_form->owner(), *entry, ReportData::fromModel(*details), &master);
}

void OperateForm::pickCustomer(bool linkCustomer)
{
    const bool main = m_variant == Variant::Main;
    // The session target tells a linked-customer pick in the main editor apart from one in the
    // scoped editor.
    Session::setCustPickTarget(linkCustomer ? (main ? QStringLiteral("联系客户") : QStringLiteral("联系客户1"))
                                            : QStringLiteral("相关客户"));
    TfrmCustomerQuery picker(CustomerPick::Picker::Operation, m_form->owner());
    // The picked code goes into this editor's own operation, whichever set it works on.
    picker.setTarget(m_ops, linkCustomer ? kLinkCustId : kCustId);
    // The modal picker writes into m_ops itself. The valueChanged hook above then brings the pick
    // list up to date.
    picker.exec();
}

bool OperateForm::eventFilter(QObject *watched, QEvent *event)
{
    const auto is = [this, watched](const char *column) {
        return watched == m_form->input(QString::fromLatin1(column))->focusTarget();
    };
    if (event->type() == QEvent::FocusIn && watched == m_customer) {
        // Every customer is offered, whatever a picker's quick query left on the dataset.
        RecordSet *all = DataModule::instance().set(QStringLiteral("tblCustomers2"));
        // The filter is cleared only when one is set, which avoids a needless requery on every
        // focus.
        if (!all->filter().isEmpty())
            CommandRunner::guarded(m_form->owner(), [all] { all->clearFilter(); });
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the amount with a currency shown recomputes RMB, starting an edit if needed.
        // Leaving Profit recomputes Rate only during an edit.
        if (is("CompactAmount") && !shown(QStringLiteral("CurrID")).isEmpty())
            CommandRunner::guarded(m_form->owner(), [this] {
                ensureEditing();
                recomputeYuan();
            });
        else if (is("Profit") && m_ops->isEditing())
            CommandRunner::guarded(m_form->owner(), [this] { recomputeRate(); });
    }
    // Routes Enter along the declared order through the hand-built lists. Returning true consumes
    // the key.
    if (isEnter(event)) {
        QWidget *next = nullptr;
        if (is("OperateTitle"))
            next = m_customer;
        else if (watched == m_customer)
            next = m_form->input(QStringLiteral("Link"))->focusTarget();
        else if (is("Link"))
            next = m_linkCustomer->isEnabled() ? static_cast<QWidget *>(m_linkCustomer)
                                               : m_form->input(QStringLiteral("CreateDate"))->focusTarget();
        else if (watched == m_linkCustomer)
            next = m_form->input(QStringLiteral("CreateDate"))->focusTarget();
        else if (is("CreateDate"))
            next = m_contact;
        else if (watched == m_contact)
            next = m_form->input(QStringLiteral("OriginId"))->focusTarget();
        if (next) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // Any other event, and Enter on an unrouted widget, goes on unchanged.
    return QObject::eventFilter(watched, event);
}
