/*
 * Shows customers that may duplicate a new one and lets the user open one, store anyway or cancel.
 * confirm is the entry point: with no candidates it returns true without showing anything;
 * otherwise it returns true only when "仍然保存" accepts the dialog. Opening a row, by button or
 * double-click, goes through DuplicateCustomerView::show. Under an owner filter, show refuses
 * customers of other users; otherwise it displays the stored customer on a card built from a query
 * joined with the lookup tables.
 */
#include "DuplicatePrompt.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/CustomerCard.h"
#include "db/RecordSet.h"
#include "security/OwnerFilter.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Clearing only the editable flag keeps cells selectable and double-clickable while their text
    // cannot be changed.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QList<CustomerCard::Field> viewFields()
{
    // The fields appear on the card in this order; the labels use full-width spaces so they line
    // up.
    return {{"CustId", QStringLiteral("客户代码：")},        {"CustName", QStringLiteral("客户名称：")},
            {"CountryName", QStringLiteral("国　　家：")},   {"DistName", QStringLiteral("地　　区：")},
            {"City", QStringLiteral("城　　市：")},          {"PostCode", QStringLiteral("邮政编码：")},
            {"Telephone", QStringLiteral("公司电话：")},     {"Fax", QStringLiteral("传　　真：")},
            {"MainLinkman", QStringLiteral("主联系人：")},   {"MainTelephone", QStringLiteral("联系电话：")},
            {"Address", QStringLiteral("详细地址："), true}, {"Email", QStringLiteral("Email邮箱：")},
            {"HomePage", QStringLiteral("主　　页：")},      {"VocationName", QStringLiteral("行业类别：")},
            {"OriginName", QStringLiteral("客户来源：")},    {"LevelName", QStringLiteral("客户级别：")},
            {"StateName", QStringLiteral("客户状态：")},     {"CreateDate", QStringLiteral("建档日期：")},
            {"Memo", QStringLiteral("备　　注："), true}};
}

} // namespace

TfrmDuplicatePrompt::TfrmDuplicatePrompt(const QList<DuplicateCandidate> &candidates, QWidget *parent)
    : QDialog(parent)
    , m_candidates(candidates)
    , m_table(new QTableWidget(int(candidates.size()), 5, this))
    , m_open(new QPushButton(QStringLiteral("打开"), this))
    , m_save(new QPushButton(QStringLiteral("仍然保存"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("frmDuplicatePrompt"));
    setWindowTitle(QStringLiteral("可能重复的客户"));
    auto *intro = new QLabel(QStringLiteral("以下客户与新客户的名称或电话相同，可能是同一家公司："), this);
    intro->setBuddy(m_table);
    m_table->setAccessibleName(intro->text());
    m_table->setHorizontalHeaderLabels({QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("公司电话"),
                                        QStringLiteral("联系电话"), QStringLiteral("相同之处")});
    for (int r = 0; r < candidates.size(); ++r) {
        const DuplicateCandidate &c = candidates.at(r);
        // The reasons are joined with a full-width semicolon, so {"名称", "电话"} becomes "名称；电话".
        const QStringList texts{c.custId, c.custName, c.telephone, c.mainTelephone, c.reasons.join(QStringLiteral("；"))};
        for (int col = 0; col < texts.size(); ++col)
            m_table->setItem(r, col, cell(texts.at(col)));
    }
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    // The first row is selected when there is one, so "打开" has a customer to open straight away.
    if (!candidates.isEmpty())
        m_table->selectRow(0);

    // Storing a likely duplicate is the step to think twice about: Enter answers "取消".
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_open, QDialogButtonBox::ActionRole);
    buttons->addButton(m_save, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    // Turning autoDefault off on the other two buttons leaves "取消" as the only default.
    m_open->setAutoDefault(false);
    m_save->setAutoDefault(false);
    m_cancel->setDefault(true);
    connect(m_open, &QPushButton::clicked, this, &TfrmDuplicatePrompt::openSelected);
    // A double-click opens the current row just as the button does.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &TfrmDuplicatePrompt::openSelected);
    // "仍然保存" is the only button that accepts, so it is the only way confirm returns true for a
    // non-empty list.
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(720, 300);
}

bool TfrmDuplicatePrompt::confirm(QWidget *parent, const QList<DuplicateCandidate> &candidates)
{
    if (candidates.isEmpty())
        return true;
    TfrmDuplicatePrompt prompt(candidates, parent);
    return prompt.exec() == QDialog::Accepted;
}

void TfrmDuplicatePrompt::openSelected()
{
    const int row = m_table->currentRow();
    // With no current row, or a row outside the candidate list, nothing opens.
    if (row < 0 || row >= m_candidates.size())
        return;
    DuplicateCustomerView::show(this, m_candidates.at(row));
}

namespace DuplicateCustomerView {

void show(QWidget *parent, const DuplicateCandidate &customer)
{
    const OwnerFilter owner = ListRowOwnerFilter();
    // Under an owner filter, the customer's owner must equal the filter's :SUser parameter; an
    // empty filter lets any customer be viewed.
    if (!owner.isEmpty() && customer.owner != owner.params.value(QStringLiteral(":SUser")).toString()) {
        Prompter::warn(parent, QStringLiteral("对不起，该客户属于其他用户，您不能查看它的资料！"));
        return;
    }
    // A failure while querying or building the view is handled by guarded, and no view is shown.
    CommandRunner::guarded(parent, [&] {
        QDialog view(parent);
        view.setObjectName(QStringLiteral("frmDuplicateCustomer"));
        view.setWindowTitle(QStringLiteral("客户资料"));
        // The result set is parented to the dialog, so it lives as long as the view. The LEFT
        // JOINs keep the customer's row even when a lookup is missing, leaving that name empty.
        RecordSet *row = RecordSet::fromQuery(
            QStringLiteral("SELECT c.*, co.CountryName, d.DistName, v.VocationName, l.LevelName, o.OriginName, s.StateName "
                           "FROM tblCustomers c "
                           "LEFT JOIN tblCountry co ON co.CountryID = c.CountryID "
                           "LEFT JOIN tblCustDist d ON d.DistID = c.DistID "
                           "LEFT JOIN tblVocation v ON v.VocationId = c.VocationID "
                           "LEFT JOIN tblCustLevel l ON l.LevelID = c.LevelID "
                           "LEFT JOIN tblCustOrigin o ON o.OriginID = c.OriginID "
                           "LEFT JOIN tblCustState s ON s.StateID = c.StateId "
                           "WHERE c.CustId = :CustId"),
            {{QStringLiteral(":CustId"), customer.custId}}, &view);
        row->open();
        // The query matches a single CustId, so the first row is that customer.
        row->first();
        auto *close = new QPushButton(QStringLiteral("关闭"), &view);
        QObject::connect(close, &QPushButton::clicked, &view, &QDialog::accept);
        auto *layout = new QVBoxLayout(&view);
        layout->addWidget(CustomerCard::build(row, viewFields(), &view));
        layout->addWidget(close, 0, Qt::AlignRight);
        view.resize(640, 420);
        view.exec();
    });
}

} // namespace DuplicateCustomerView
