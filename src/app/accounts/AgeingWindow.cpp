/*
 * Shows, for one direction, each customer's open balance split into ageing buckets as of
 * Session::today(), filtered by salesperson, with a totals line under the grid. reload refills the
 * salesperson choices, keeping the current one where it still exists, and then readRows queries
 * the rows and recomputes the totals. Changing the salesperson runs readRows alone. Activating a
 * row opens TfrmAgeingOperations, a dialog that reads that customer's open operations in its
 * constructor. Printing uses a print entry built here per direction rather than one from the
 * catalogue.
 */
#include "AgeingWindow.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "accounts/AccountAgeing.h"
#include "accounts/AccountRules.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "report/ReportJob.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using Direction = DataModule::Direction;

namespace {

// Two decimals with the Chinese locale's grouping: 1234.5 becomes "1,234.50".
QString money(double value) { return QLocale(QLocale::Chinese, QLocale::China).toString(value, 'f', 2); }

// The same caption heads the balance column in both windows and the last part of the totals line.
QString balanceCaption(Direction direction)
{
    return direction == Direction::Receivable ? QStringLiteral("未收账款") : QStringLiteral("未付账款");
}

// Not in the print catalogue: that lists the system's own prints, this one is ours.
PrintEntry printEntry(Direction direction)
{
    // Built afresh for each print. Its log text matches the one on the bar's 打印 entry, since both
    // are the ageing log text plus "-打印".
    PrintEntry e;
    e.id = direction == Direction::Receivable ? QStringLiteral("GatheringAgeing") : QStringLiteral("PaymentAgeing");
    e.window = AccountAgeing::title(direction);
    e.logText = AccountAgeing::logText(direction) + QStringLiteral("-打印");
    e.templateFile = direction == Direction::Receivable ? QStringLiteral("frGatheringAgeing.frf")
                                                        : QStringLiteral("frPaymentAgeing.frf");
    return e;
}

} // namespace

TfrmAgeing::TfrmAgeing(Direction direction, QWidget *parent) : HostedWindow(parent), m_direction(direction)
{
    const bool receivable = direction == Direction::Receivable;
    const QString code = AccountRules::rightCode(direction);
    const QString log = AccountAgeing::logText(direction);
    setObjectName(receivable ? QStringLiteral("frmGatheringAgeing") : QStringLiteral("frmPaymentAgeing"));
    setWindowTitle(AccountAgeing::title(direction));
    // Rows stay empty until the first reload; AccountWindows calls reload before hosting.
    m_rows = AccountAgeing::create(this);

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowBanner(windowTitle(), contentPanel()));

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_rows);
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, log + QStringLiteral("-刷新"), {},
                [this] { refreshRows(); }});
    m_bar->add({QStringLiteral("打印"), {}, code, RightFlag::Print, log + QStringLiteral("-打印"), {},
                [this] { printRows(); }});
    m_bar->addStretch();
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    layout->addWidget(m_bar);

    auto *filter = new QHBoxLayout;
    filter->setContentsMargins(6, 4, 6, 4);
    auto *salesLabel = new QLabel(QStringLiteral("业务员："), contentPanel());
    m_salesperson = new QComboBox(contentPanel());
    m_salesperson->setMinimumWidth(160);
    labelInput(salesLabel, m_salesperson);
    m_asOf = new QLabel(contentPanel());
    filter->addWidget(salesLabel);
    filter->addWidget(m_salesperson);
    filter->addSpacing(24);
    filter->addWidget(m_asOf);
    filter->addStretch();
    layout->addLayout(filter);
    // Every user change re-reads the rows. reload blocks this signal while it refills the list, so
    // a refill triggers no read of its own.
    connect(m_salesperson, &QComboBox::currentIndexChanged, this,
            [this] { CommandRunner::guarded(this, [this] { readRows(); }); });

    m_grid = new DataGrid(contentPanel());
    m_grid->setExportRight(code, log + QStringLiteral("-导出"));
    // Customer code and name come first, then one column per ageing bucket, then the balance.
    // Bucket fields and captions are paired by index, so the captions list must be at least as
    // long as the fields list.
    QList<GridColumn> columns{{QStringLiteral("CustID"), QStringLiteral("客户代码"), 90},
                              {QStringLiteral("CustName"), QStringLiteral("客户名称"), 200}};
    const QStringList buckets = AccountAgeing::bucketColumns();
    const QStringList captions = AccountAgeing::bucketCaptions();
    for (int b = 0; b < buckets.size(); ++b)
        columns.append({buckets[b], captions[b], 100});
    columns.append({AccountAgeing::balanceColumn(), balanceCaption(direction), 110});
    m_grid->setRecordSet(m_rows, columns);
    m_grid->setGroupingEnabled(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setAccessibleName(windowTitle() + QStringLiteral("列表"));
    layout->addWidget(m_grid, 1);
    // Double-click or Enter on a row opens that customer's operations.
    connect(m_grid, &DataGrid::activated, this, [this] { showOperations(); });

    m_totals = new QLabel(contentPanel());
    m_totals->setObjectName(QStringLiteral("AgeingTotals"));
    m_totals->setContentsMargins(6, 4, 6, 4);
    // Selectable so the totals can be copied.
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_totals);
}

// The id stored with the chosen item. The "（全部）" item carries an empty string.
QString TfrmAgeing::operaterId() const { return m_salesperson->currentData().toString(); }

void TfrmAgeing::reload()
{
    // The choice before the refill. If that salesperson is gone, findData gives -1 and std::max
    // turns it into 0, the "（全部）" entry.
    const QString kept = operaterId();
    {
        // Keeps clear, addItem and setCurrentIndex from firing currentIndexChanged, which would
        // read the rows several times; readRows runs once below.
        const QSignalBlocker block(m_salesperson);
        m_salesperson->clear();
        m_salesperson->addItem(QStringLiteral("（全部）"), QString());
        for (const auto &[id, name] : AccountAgeing::salespeople())
            m_salesperson->addItem(name.isEmpty() ? id : id + QStringLiteral("  ") + name, id);
        m_salesperson->setCurrentIndex(std::max(0, m_salesperson->findData(kept)));
    }
    readRows();
}

void TfrmAgeing::readRows()
{
    // The same date labels the view and drives the query, shown as yyyy-MM-dd.
    const QDate today = Session::today();
    m_asOf->setText(QStringLiteral("统计日期：") + today.toString(QStringLiteral("yyyy-MM-dd")));
    AccountAgeing::show(m_rows, m_direction, today, operaterId());
    updateTotals();
}

void TfrmAgeing::updateTotals()
{
    // One sum per caption, bucket captions first and the balance last. The loop below indexes sums
    // by caption position, so totals must return at least that many.
    const QList<double> sums = AccountAgeing::totals(*m_rows);
    QStringList parts;
    const QStringList captions = QStringList(AccountAgeing::bucketCaptions()) << balanceCaption(m_direction);
    for (int c = 0; c < captions.size(); ++c)
        parts << captions[c] + QStringLiteral("：") + money(sums[c]);
    m_totals->setText(QStringLiteral("合计（%1 位客户）　").arg(m_rows->recordCount()) + parts.join(QStringLiteral("　")));
}

// Refresh re-reads the salesperson list as well as the rows.
void TfrmAgeing::refreshRows() { reload(); }

// Prints the rows as currently shown, with the salesperson filter applied.
void TfrmAgeing::printRows() { ReportJob::preview(this, printEntry(m_direction), ReportData::fromModel(*m_rows)); }

QDialog *TfrmAgeing::showOperations()
{
    // Nothing to show without a valid current row; returns null and opens nothing.
    const int row = m_rows->currentRow();
    if (row < 0 || row >= m_rows->recordCount())
        return nullptr;
    const QString custId = m_rows->value(row, QStringLiteral("CustID")).toString();
    const QString custName = m_rows->value(row, QStringLiteral("CustName")).toString();
    // Only one operations window at a time: the previous one is closed first, which deletes it,
    // even if building the new one then fails.
    if (m_operations)
        m_operations->close();
    TfrmAgeingOperations *dialog = nullptr;
    // The constructor queries the database, so it runs under guarded. On failure nothing is shown
    // and null is returned.
    if (!CommandRunner::guarded(this, [&] {
            dialog = new TfrmAgeingOperations(m_direction, operaterId(), custId, custName, this);
        }))
        return nullptr;
    // Deleted on close; m_operations is a QPointer and reads null after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_operations = dialog;
    // open() shows the dialog window-modal and returns at once, so the returned pointer is live
    // while it is shown.
    dialog->open();
    return dialog;
}

TfrmAgeingOperations::TfrmAgeingOperations(Direction direction, const QString &operaterId, const QString &custId,
                                           const QString &custName, QWidget *parent)
    : QDialog(parent)
{
    const bool receivable = direction == Direction::Receivable;
    setObjectName(QStringLiteral("frmAgeingOperates"));
    setWindowTitle(AccountAgeing::title(direction) + QStringLiteral(" - ") + custName);
    resize(1000, 420);
    m_rows = AccountAgeing::createOperations(this);
    // Reads the customer's open operations as of today for the same salesperson filter, before the
    // grid is built over them.
    AccountAgeing::showOperations(m_rows, direction, Session::today(), operaterId, custId);

    auto *layout = new QVBoxLayout(this);
    m_grid = new DataGrid(this);
    m_grid->setExportRight(AccountRules::rightCode(direction), AccountAgeing::logText(direction) + QStringLiteral("-导出"));
    m_grid->setRecordSet(m_rows, {{QStringLiteral("OperateID"), QStringLiteral("业务编码"), 100},
                                  {QStringLiteral("OperateTitle"), QStringLiteral("业务标题"), 160},
                                  {QStringLiteral("WriteDate"), QStringLiteral("签约日期"), 90},
                                  {QStringLiteral("EndDate"), QStringLiteral("截止日期"), 90},
                                  {QStringLiteral("RMB"), QStringLiteral("折人民币"), 100},
                                  {QStringLiteral("sumRMB"), receivable ? QStringLiteral("已收账款") : QStringLiteral("已付账款"), 100},
                                  {AccountRules::balanceColumn(direction), balanceCaption(direction), 100},
                                  {QStringLiteral("Ageing"), QStringLiteral("账龄"), 80}});
    m_grid->setGroupingEnabled(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setAccessibleName(custName + QStringLiteral("未结业务列表"));
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Closing only rejects; the parent's WA_DeleteOnClose setting then deletes the dialog.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
