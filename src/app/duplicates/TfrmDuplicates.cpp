/*
 * Shows duplicate customers as a two-level tree and merges two of them. reload asks DuplicateIndex
 * for groups under the owner filter and keeps them in m_groups. It draws one heading row per group
 * and one child row per candidate, and only the child rows carry a customer code. openSelected and
 * mergeSelected turn the selected codes back into candidates by searching m_groups, so they rely
 * on the tree and m_groups coming from the same reload. A merge runs mergeSelected, then
 * chooseKept, then mergeCustomers, which checks for a refusal, asks the user, merges, refreshes
 * the shared record sets and reloads.
 */
#include "TfrmDuplicates.h"
#include "DuplicatePrompt.h"

#include "BusyCursor.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "duplicates/CustomerMerge.h"
#include "security/CurrentRights.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set only on member rows. Heading rows have no value under this role, so selectedCodes skips
// them.
constexpr int CodeRole = Qt::UserRole + 1;

// Which of the two stays: the first chosen unless the user picks the other. Empty on cancel.
QString chooseKept(QWidget *parent, const DuplicateCandidate &a, const DuplicateCandidate &b)
{
    // A local modal dialog; it and its child widgets are destroyed when the function returns.
    QDialog d(parent);
    d.setObjectName(QStringLiteral("frmMergeChoice"));
    d.setWindowTitle(QStringLiteral("合并客户"));
    auto *intro = new QLabel(QStringLiteral("请选择保留的客户，另一个客户的资料将并入它并被删除："), &d);
    auto *first = new QRadioButton(QStringLiteral("%1  %2").arg(a.custId, a.custName), &d);
    auto *second = new QRadioButton(QStringLiteral("%1  %2").arg(b.custId, b.custName), &d);
    // Accepting without touching the radios keeps the first customer selected, a.
    first->setChecked(true);
    auto *buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto *layout = new QVBoxLayout(&d);
    layout->addWidget(intro);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(buttons);
    // The empty string tells mergeSelected to stop without merging.
    if (d.exec() != QDialog::Accepted)
        return {};
    return first->isChecked() ? a.custId : b.custId;
}

// The shared cursors that may still show the removed customer or its moved rows.
void refreshSharedSets()
{
    // Cursor names that can still hold the removed customer or the rows that moved to the kept
    // one.
    const QStringList names = {QStringLiteral("tblCustomers"),  QStringLiteral("tblCustomers2"), QStringLiteral("qryCustomers1"),
                               QStringLiteral("qryCustLookup"), QStringLiteral("qryLinkmans1"),  QStringLiteral("qryLinkmans3"),
                               QStringLiteral("tblLinkmans2"),  QStringLiteral("tblOperates2"),  QStringLiteral("qryPlan")};
    DataModule &dm = DataModule::instance();
    for (const QString &name : names) {
        // Names this data module does not know are skipped, so dm.set is only called for known
        // ones.
        if (!dm.isKnown(name))
            continue;
        RecordSet *rs = dm.set(name);
        // Only open sets that are not being edited are refreshed, so an edit in progress is not
        // run over by a refresh.
        if (rs && rs->isActive() && !rs->isEditing())
            rs->refresh();
    }
}

} // namespace

// m_tree, m_summary and m_merge are children of the dialog, which owns them. The tree's last
// column, "相同之处", stretches to fill the width.
TfrmDuplicates::TfrmDuplicates(QWidget *parent)
    : QDialog(parent), m_tree(new QTreeWidget(this)), m_summary(new QLabel(this)),
      m_merge(new QPushButton(QStringLiteral("合并"), this))
{
    setObjectName(QStringLiteral("frmDuplicates"));
    setWindowTitle(QStringLiteral("重复客户"));
    m_tree->setColumnCount(5);
    m_tree->setHeaderLabels({QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("公司电话"),
                             QStringLiteral("联系电话"), QStringLiteral("相同之处")});
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setAccessibleName(QStringLiteral("重复客户"));
    m_tree->header()->setStretchLastSection(true);

    auto *refresh = new QPushButton(QStringLiteral("刷新"), this);
    auto *open = new QPushButton(QStringLiteral("打开"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    // With autoDefault off, pressing Enter does not click whichever button has focus.
    for (QPushButton *b : {refresh, open, m_merge, close})
        b->setAutoDefault(false);
    m_merge->setToolTip(QStringLiteral("选择同一组中的两个客户（按住Ctrl键多选）后合并"));
    // Checked once, when the window is built: merging needs the Delete flag on right 301.
    m_merge->setEnabled(CurrentRights::instance().hasFlag(QStringLiteral("301"), RightFlag::Delete));
    connect(refresh, &QPushButton::clicked, this, [this] {
        CommandRunner::run(this, logText(QStringLiteral("刷新")), [this] { reload(); });
    });
    connect(open, &QPushButton::clicked, this, &TfrmDuplicates::openSelected);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TfrmDuplicates::openSelected);
    connect(m_merge, &QPushButton::clicked, this, &TfrmDuplicates::mergeSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(open);
    buttons->addWidget(m_merge);
    buttons->addStretch(1);
    buttons->addWidget(m_summary);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_tree, 1);
    resize(900, 560);
}

// reload runs before exec, so the window opens with its list already filled. The window lives on
// the stack inside the guarded call.
void TfrmDuplicates::open(QWidget *parent)
{
    CommandRunner::guarded(parent, [parent] {
        TfrmDuplicates w(parent);
        w.reload();
        w.exec();
    });
}

QString TfrmDuplicates::logText(const QString &command) { return QStringLiteral("客户业务管理-重复客户-") + command; }

// Replaces m_groups and rebuilds the whole tree, so any current selection is lost.
void TfrmDuplicates::reload()
{
    const BusyCursor busy;
    m_groups = DuplicateIndex::groups(Database::connection(), ListRowOwnerFilter());
    m_tree->clear();
    int number = 0;
    for (const DuplicateGroup &g : std::as_const(m_groups)) {
        // Group numbers start at 1. For example, the second group with three members reads
        // "第2组（3个客户）".
        auto *top = new QTreeWidgetItem(m_tree, {QStringLiteral("第%1组（%2个客户）").arg(++number).arg(g.members.size())});
        // Enabled but not selectable, so a heading row cannot be picked for open or merge.
        top->setFlags(Qt::ItemIsEnabled);
        top->setFirstColumnSpanned(true);
        for (const DuplicateCandidate &c : g.members) {
            auto *item = new QTreeWidgetItem(top, {c.custId, c.custName, c.telephone, c.mainTelephone,
                                                   c.reasons.join(QStringLiteral("；"))});
            item->setData(0, CodeRole, c.custId);
        }
    }
    m_tree->expandAll();
    // Sizes only the first four columns; the reasons column stretches.
    for (int c = 0; c < 4; ++c)
        m_tree->resizeColumnToContents(c);
    m_summary->setText(QStringLiteral("共%1组").arg(m_groups.size()));
}

// The codes come in the order selectedItems gives them, which decides which customer is a and
// which is b in mergeSelected.
QStringList TfrmDuplicates::selectedCodes() const
{
    QStringList codes;
    for (QTreeWidgetItem *item : m_tree->selectedItems())
        if (const QString code = item->data(0, CodeRole).toString(); !code.isEmpty())
            codes << code;
    return codes;
}

// With several rows selected, only the first code is shown. The first matching candidate in
// m_groups is used.
void TfrmDuplicates::openSelected()
{
    const QStringList codes = selectedCodes();
    if (codes.isEmpty())
        return;
    for (const DuplicateGroup &g : std::as_const(m_groups))
        for (const DuplicateCandidate &c : g.members)
            if (c.custId == codes.first()) {
                DuplicateCustomerView::show(this, c);
                return;
            }
}

void TfrmDuplicates::mergeSelected()
{
    CommandRunner::run(this, logText(QStringLiteral("合并")), [this] {
        const QStringList codes = selectedCodes();
        // Anything other than exactly two selected member rows is refused with a warning.
        if (codes.size() != 2) {
            Prompter::warn(this, QStringLiteral("请选择两个客户（按住Ctrl键多选）后再合并！"));
            return;
        }
        // a is filled from the first selected code and b from the second, by scanning every group.
        DuplicateCandidate a, b;
        for (const DuplicateGroup &g : std::as_const(m_groups))
            for (const DuplicateCandidate &c : g.members) {
                if (c.custId == codes.at(0))
                    a = c;
                else if (c.custId == codes.at(1))
                    b = c;
            }
        const QString keep = chooseKept(this, a, b);
        if (keep.isEmpty())
            return;
        // The customer that was not kept is the one removed. For example, if the user keeps b,
        // then a is removed.
        mergeCustomers(keep, keep == a.custId ? b.custId : a.custId);
    });
}

// merged is captured by reference and set only after CustomerMerge::merge reports no problem. Any
// earlier return, or an exception caught by the guard, leaves it false.
bool TfrmDuplicates::mergeCustomers(const QString &keep, const QString &remove)
{
    bool merged = false;
    CommandRunner::guarded(this, [&] {
        // A non-empty text means the merge is not allowed; it is shown as it is and nothing
        // changes.
        const QString refused = CustomerMerge::refusal(keep, remove);
        if (!refused.isEmpty()) {
            Prompter::warn(this, refused);
            return;
        }
        // %1 is the customer removed and %2 is the one kept.
        const QString question = QStringLiteral("客户“%1”的联系人、业务、客户接触、日程安排、其他资料和文件将并入客户“%2”，"
                                                "然后删除客户“%1”。您真的要合并这两个客户吗？")
                                     .arg(remove, keep);
        if (!Prompter::okCancel(this, question))
            return;
        const BusyCursor busy;
        // A non-empty result is a reason the merge did not happen, so the list and the shared sets
        // are left as they were.
        const QString late = CustomerMerge::merge(keep, remove);
        if (!late.isEmpty()) {
            Prompter::warn(this, late);
            return;
        }
        merged = true;
        // Other open views are refreshed before this list is read again.
        refreshSharedSets();
        reload();
        Prompter::info(this, QStringLiteral("客户合并完成！"));
    });
    return merged;
}
