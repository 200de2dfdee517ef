/*
 * Lets the user pick a customer from the tblCustomers2 list, or the set
 * CustomerLists::preparePicker returns. "选择", or activating a row, writes the current CustId
 * either into a set and column given by setTarget or into the target chosen from the picker kind
 * and the session's CustPickTarget. The dialog then closes. "新增" and "详细资料" open TfrmCustomerNew1
 * modally, and "快速查询" narrows the list with TfrmCustomerQuery4.
 */
#include "TfrmCustomerQuery.h"
#include "TfrmCustomerNew1.h"
#include "TfrmCustomerQuery3.h"

#include "CommandRunner.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "session/Session.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Maps each picker to its object name; the trailing return covers a value outside the three
// enumerators.
const char *objectNameFor(CustomerPick::Picker p)
{
    switch (p) {
    case CustomerPick::Picker::Contact: return "frmCustomerQuery";
    case CustomerPick::Picker::Operation: return "frmCustomerQuery1";
    case CustomerPick::Picker::Plan: return "frmCustomerQuery2";
    }
    return "frmCustomerQuery";
}
} // namespace

TfrmCustomerQuery::TfrmCustomerQuery(CustomerPick::Picker picker, QWidget *parent)
    : QDialog(parent), m_picker(picker), m_records(nullptr), m_grid(new DataGrid(this)), m_bar(new CommandBar(this))
{
    setObjectName(QString::fromLatin1(objectNameFor(picker)));
    setWindowTitle(QStringLiteral("客户资料"));
    // When preparePicker fails inside guarded or yields null, the shared tblCustomers2 set is
    // used, so m_records is never null past this point.
    CommandRunner::guarded(parent, [this] { m_records = CustomerLists::preparePicker(); });
    if (!m_records)
        m_records = DataModule::instance().set(QStringLiteral("tblCustomers2"));

    using F = RightFlag::Flag;
    const QString right = QStringLiteral("301");
    m_bar->setRecordSet(m_records);
    m_bar->add({QStringLiteral("选择"), QKeySequence(), QString(), F::None, QString(), {}, [this] { choose(); }});
    m_bar->add({QStringLiteral("取消"), QKeySequence(), QString(), F::None, QString(), {}, [this] { reject(); }});
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), right, F::Insert, QString(), {},
                [this] { addCustomer(); }});
    // The quick query runs modally on the stack; its narrowing stays on tblCustomers2 after it
    // closes.
    m_bar->add({QStringLiteral("快速查询"), QKeySequence(), QString(), F::None, QString(), {}, [this] {
                    TfrmCustomerQuery4 query(this);
                    query.exec();
                }});
    m_bar->add({QStringLiteral("详细资料"), QKeySequence(), right, F::Modify, QString(), {}, [this] { showDetails(); }});

    m_grid->setGroupingEnabled(false);
    m_grid->setExportRight(right, QStringLiteral("客户业务管理-客户资料-导出"));
    m_grid->setRecordSet(m_records, {{QStringLiteral("CustId"), QStringLiteral("客户代码"), 100},
                                     {QStringLiteral("CustName"), QStringLiteral("客户名称"), 240}});
    // Activating a grid row chooses it just as "选择" does.
    connect(m_grid, &DataGrid::activated, this, &TfrmCustomerQuery::choose);

    auto *label = new QLabel(QStringLiteral("客户资料列表："), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_bar);
    resize(460, 480);
}

void TfrmCustomerQuery::choose()
{
    CommandRunner::guarded(this, [this] {
        // Nothing is filled without a current row or while the list is in editing, but accept
        // below still closes the dialog.
        if (m_records->currentRow() < 0 || m_records->isEditing())
            return;
        const QString custId = m_records->value(QStringLiteral("CustId")).toString();
        if (m_targetSet) {
            if (!m_targetSet->isEditing()) {
                // A target set that is not in editing is put into editing only when it has a
                // current row; with no current row nothing is written.
                if (m_targetSet->currentRow() < 0)
                    return;
                m_targetSet->edit();
            }
            m_targetSet->setValue(m_targetColumn, custId);
            return;
        }
        // Without a setTarget target, the field is chosen from the picker kind and the session's
        // CustPickTarget.
        CustomerPick::fill(CustomerPick::targetFor(m_picker, Session::custPickTarget()), custId);
    });
    // accept runs whatever happened inside guarded, so the dialog closes even when nothing was
    // filled.
    accept();
}

void TfrmCustomerQuery::setTarget(RecordSet *records, const QString &column)
{
    m_targetSet = records;
    m_targetColumn = column;
}

void TfrmCustomerQuery::addCustomer()
{
    // Any pending edit is dropped before appending, so only the new row is pending when the editor
    // opens.
    m_records->cancel();
    m_records->append();
    TfrmCustomerNew1 editor(this);
    editor.exec();
}

void TfrmCustomerQuery::showDetails()
{
    // Without a current row there is no customer to show, and no editor opens.
    if (m_records->currentRow() < 0)
        return;
    TfrmCustomerNew1 editor(this);
    editor.exec();
}
