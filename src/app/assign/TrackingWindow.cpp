/*
 * Shows salesperson contact records from tblOperaterTrack in a modal dialog, as a form, a grid and
 * a navigator over one record set. Only the memo can be changed: "修改" starts an edit, "保存" posts
 * it, and closing in any way cancels an edit still open. "查询" opens TfrmOpTrackQuery on the same
 * record set to narrow it to one day or to a condition. A process-wide hook can take the query
 * dialog instead of running it modally. open() prepares the data before the window is built.
 */
#include "TrackingWindow.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "assign/OperaterTrack.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "grid/DataGrid.h"

#include <QComboBox>
#include "form/DateEdit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The function-local static lives for the whole process and starts empty, which means query() runs
// its dialog modally.
TfrmOperaterTrack::QueryHook &queryHook()
{
    static TfrmOperaterTrack::QueryHook hook;
    return hook;
}

const QString kMemo = QStringLiteral("Memo");

} // namespace

// Setting an empty hook brings back the modal query dialog.
void TfrmOperaterTrack::setQueryHook(QueryHook hook) { queryHook() = std::move(hook); }

TfrmOperaterTrack::TfrmOperaterTrack(QWidget *parent)
    : QDialog(parent)
    , m_records(DataModule::instance().set(QStringLiteral("tblOperaterTrack")))
    , m_form(new RecordForm(m_records, this))
    , m_bar(new CommandBar(this))
    , m_nav(new RecordNavigator(this))
    , m_grid(new DataGrid(this))
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("frmOperaterTrack"));
    setWindowTitle(QStringLiteral("业务员跟踪管理"));
    using Kind = FormInput::Kind;
    // A single read-only spec is shared by every field except the time and the memo.
    const InputSpec shown = InputSpec::of(Kind::ReadOnly);
    RecordForm &f = *m_form;
    f.add(QStringLiteral("CustID"), QStringLiteral("客户代码："), shown);
    f.add(QStringLiteral("CustName"), QStringLiteral("客户名称："), shown);
    f.add(QStringLiteral("Operater"), QStringLiteral("业 务 员："), shown);
    f.add(QStringLiteral("LinkDate"), QStringLiteral("联系日期："), shown);
    // The time keeps its "##:##:##" mask but is not typed into here.
    FormInput *time = f.add(QStringLiteral("LinkTime"), QStringLiteral("联系时间："), InputSpec::of(Kind::Time));
    if (auto *edit = qobject_cast<QLineEdit *>(time->focusTarget()))
        edit->setReadOnly(true);
    f.add(QStringLiteral("LinkType"), QStringLiteral("联系方式："), shown);
    f.add(QStringLiteral("Linkman"), QStringLiteral("联 系 人："), shown);
    f.add(QStringLiteral("Duty"), QStringLiteral("职　　务："), shown);
    f.add(QStringLiteral("LinkContent"), QStringLiteral("联系内容："), shown);
    f.add(QStringLiteral("Address"), QStringLiteral("地　　点："), shown);
    f.add(QStringLiteral("Charge"), QStringLiteral("费用开销："), shown);
    f.add(kMemo, QStringLiteral("备    注："), InputSpec::of(Kind::Memo));

    using F = RightFlag::Flag;
    m_bar->setRecordSet(m_records);
    // "修改" is enabled only while the record set has rows.
    m_bar->add({QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_A), QString(), F::None, QString(),
                [](const CommandContext &c) { return !c.empty; }, [this] { modify(); }});
    QPushButton *saveButton = m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QString(), F::None,
                                          QString(), {}, [this] { save(); }});
    m_bar->add({QStringLiteral("查询"), QKeySequence(), QString(), F::None, QString(), {}, [this] { query(); }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), F::None, QString(), {}, [this] { reject(); }});
    m_bar->addStretch();
    m_nav->setRecordSet(m_records);
    f.setLastTarget(saveButton);

    m_grid->setRecordSet(m_records, {{QStringLiteral("CustID"), QStringLiteral("客户代码")},
                                     {QStringLiteral("CustName"), QStringLiteral("客户名称")},
                                     {QStringLiteral("LinkDate"), QStringLiteral("联系日期")},
                                     {QStringLiteral("LinkTime"), QStringLiteral("联系时间")},
                                     {QStringLiteral("Linkman"), QStringLiteral("联系人")},
                                     {QStringLiteral("Duty"), QStringLiteral("职务")},
                                     {QStringLiteral("LinkType"), QStringLiteral("联系方式")},
                                     {QStringLiteral("LinkContent"), QStringLiteral("联系内容")},
                                     {QStringLiteral("Charge"), QStringLiteral("费用开销")},
                                     {QStringLiteral("Address"), QStringLiteral("地点")},
                                     {QStringLiteral("Operater"), QStringLiteral("业务员")},
                                     {kMemo, QStringLiteral("备注")}});
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QVBoxLayout(page);
    auto *inputs = new QGridLayout;
    const QStringList columns = f.columns();
    // Two columns of short inputs, the remark across the full width below them.
    for (int i = 0; i < columns.size() - 1; ++i) {
        // Example: the sixth input (i = 5) goes to row 2, with its label in column 2 and its input
        // in column 3.
        const int row = i / 2, col = (i % 2) * 2;
        inputs->addWidget(f.label(columns.at(i)), row, col, Qt::AlignRight);
        inputs->addWidget(f.input(columns.at(i))->widget(), row, col + 1);
    }
    // This is the first row below the short inputs. With 12 columns, the 11 short inputs fill rows
    // 0 to 5 and the memo takes row 6.
    const int memoRow = (columns.size() - 1 + 1) / 2;
    inputs->addWidget(f.label(kMemo), memoRow, 0, Qt::AlignRight | Qt::AlignTop);
    // The memo spans grid columns 1 to 3.
    inputs->addWidget(f.input(kMemo)->widget(), memoRow, 1, 1, 3);
    f.input(kMemo)->widget()->setMaximumHeight(60);
    inputs->setColumnStretch(1, 1);
    inputs->setColumnStretch(3, 1);
    pageLayout->addLayout(inputs);
    pageLayout->addWidget(m_grid, 1);
    m_tabs->addTab(page, QStringLiteral("业务员[客户接触]情况列表"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_bar, 1);
    top->addWidget(m_nav);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    resize(900, 600);
}

void TfrmOperaterTrack::open(QWidget *parent)
{
    // If preparation fails, no window is built.
    if (!CommandRunner::guarded(parent, [] { OperaterTrack::prepare(); }))
        return;
    TfrmOperaterTrack window(parent);
    window.exec();
}

void TfrmOperaterTrack::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing puts focus on the memo, the only field meant for typing.
    m_form->focus(kMemo);
}

void TfrmOperaterTrack::modify()
{
    // With no current row there is nothing to edit.
    if (m_records->isEmpty() || m_records->currentRow() < 0)
        return;
    CommandRunner::guarded(this, [this] {
        // An edit already open is kept rather than restarted.
        if (!m_records->isEditing())
            m_records->edit();
    });
    // The memo gets focus even when starting the edit failed.
    m_form->focus(kMemo);
}

bool TfrmOperaterTrack::save()
{
    // When nothing is being edited, the save counts as done.
    if (!m_records->isEditing())
        return true;
    return CommandRunner::guarded(this, [this] { m_records->post(); });
}

void TfrmOperaterTrack::query()
{
    // The dialog is built before the hook check, so a hook receives a fully built dialog and
    // exec() is skipped.
    TfrmOpTrackQuery window(m_records, this);
    if (queryHook()) {
        queryHook()(window);
        return;
    }
    window.exec();
}

void TfrmOperaterTrack::done(int result)
{
    // done() covers accept, reject and closing the window, and pending changes are cancelled, not
    // posted.
    if (m_records->isEditing())
        m_records->cancel();
    QDialog::done(result);
}

TfrmOpTrackQuery::TfrmOpTrackQuery(RecordSet *records, QWidget *parent)
    : QDialog(parent), m_records(records)
{
    setObjectName(QStringLiteral("frmOpTrackQuery"));
    setWindowTitle(QStringLiteral("查询"));
    auto *group = new QGroupBox(QStringLiteral("附加条件（如果未输入为全部）："), this);
    m_byDate = new QRadioButton(QStringLiteral("按时间查询"), group);
    m_byOther = new QRadioButton(QStringLiteral("按其它条件查询"), group);
    m_date = new DateEdit(group);
    m_date->setAllowEmpty(false);
    m_date->setAccessibleName(QStringLiteral("按时间查询"));
    m_condition = new QComboBox(group);
    m_condition->addItems(OperaterTrack::conditionCaptions());
    m_condition->setAccessibleName(QStringLiteral("查询条件"));
    m_text = new QLineEdit(group);
    m_text->setAccessibleName(QStringLiteral("查询内容"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(m_byDate, 0, 0);
    grid->addWidget(m_date, 0, 1, 1, 2);
    grid->addWidget(m_byOther, 1, 0);
    grid->addWidget(m_condition, 1, 1);
    grid->addWidget(m_text, 1, 2);
    grid->setColumnStretch(2, 1);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The inputs of the unchosen mode are disabled. One signal is enough because the two radio
    // buttons share a group and switch together.
    const auto follow = [this] {
        m_date->setEnabled(m_byDate->isChecked());
        m_condition->setEnabled(m_byOther->isChecked());
        m_text->setEnabled(m_byOther->isChecked());
    };
    connect(m_byDate, &QRadioButton::toggled, this, follow);
    m_byDate->setChecked(true);
    m_date->setDate(QDate::currentDate());
    follow();
}

void TfrmOpTrackQuery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing resets the dialog to date mode with today's date.
    m_byDate->setChecked(true);
    m_date->setDate(QDate::currentDate());
    m_date->setFocus(Qt::OtherFocusReason);
}

bool TfrmOpTrackQuery::confirm()
{
    // If the focused date cannot be committed, no query runs.
    if (!DateEdit::commitFocused())
        return false;
    // The dialog stays open after a query; confirm() does not close it.
    return CommandRunner::guarded(this, [this] {
        if (m_byDate->isChecked())
            OperaterTrack::showDay(m_records, m_date->date());
        else
            OperaterTrack::showMatching(m_records, OperaterTrack::Condition(m_condition->currentIndex()),
                                        m_text->text());
    });
}
