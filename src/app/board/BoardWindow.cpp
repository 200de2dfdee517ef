/*
 * Builds the modal bulletin board over the shared tblBoard record set. A grid and navigator browse
 * the notices, a record form bound to the same set edits the current one, and a command bar calls
 * addNotice, saveNotice and deleteNotice. All four widgets share m_records, so moving in the grid
 * changes what the form shows. Every way of ending the dialog passes through done, which cancels
 * any insert or edit the set still holds.
 */
#include "BoardWindow.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "grid/DataGrid.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Title column, used by the grid, the form, the required check and the focus on show and after
// append.
const QString kTitle = QStringLiteral("BTitle");

} // namespace

QString TfrmBoard::deleteQuestion() { return QStringLiteral("真的要删除该公告记录吗？"); }

TfrmBoard::TfrmBoard(QWidget *parent)
    : QDialog(parent), m_records(DataModule::instance().set(QStringLiteral("tblBoard")))
{
    setObjectName(QStringLiteral("frmBoard"));
    setWindowTitle(QStringLiteral("公告板"));
    setModal(true);

    auto *heading = new QLabel(QStringLiteral("公告板"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    heading->setFont(headingFont);

    m_grid = new DataGrid(this);
    m_grid->setExportRight(QStringLiteral("501"), QStringLiteral("工具-公告板-导出"));
    m_grid->setGroupingEnabled(false);
    m_grid->setRecordSet(m_records, {{kTitle, QStringLiteral("主题"), 160},
                                     {QStringLiteral("BDate"), QStringLiteral("公告日期"), 90},
                                     {QStringLiteral("Man"), QStringLiteral("公告人"), 80},
                                     {QStringLiteral("Memo"), QStringLiteral("事项描述"), 260}});
    m_grid->view()->setAccessibleName(QStringLiteral("公告"));
    m_nav = new RecordNavigator(this);
    m_nav->setRecordSet(m_records);

    using Kind = FormInput::Kind;
    m_form = new RecordForm(m_records, this);
    m_form->add(kTitle, QStringLiteral("主    题："), InputSpec::of(Kind::Text));
    m_form->add(QStringLiteral("BDate"), QStringLiteral("公告日期："), InputSpec::of(Kind::Date));
    m_form->add(QStringLiteral("Man"), QStringLiteral("公 告 人："), InputSpec::of(Kind::Text));
    m_form->add(QStringLiteral("Memo"), QStringLiteral("事项描述："), InputSpec::of(Kind::Memo));
    m_form->addRequired(kTitle, QStringLiteral("请输入公告主题！"));
    m_form->addRequired(QStringLiteral("BDate"), QStringLiteral("请输入公告日期！"));
    m_form->addRequired(QStringLiteral("Man"), QStringLiteral("请输入公告人！"));
    m_form->addRequired(QStringLiteral("Memo"), QStringLiteral("请输入公告事项描述内容！"));

    // Whoever may open the board may use all of it: no right codes on the buttons.
    m_bar = new CommandBar(this);
    m_bar->setRecordSet(m_records);
    m_bar->add({QStringLiteral("新增"), {}, {}, RightFlag::None, QStringLiteral("工具-公告板-新增"), {},
                [this] { addNotice(); }});
    QPushButton *save = m_bar->add({QStringLiteral("保存"), {}, {}, RightFlag::None, QStringLiteral("工具-公告板-保存"), {},
                                    [this] { saveNotice(); }});
    m_bar->add({QStringLiteral("删除"), {}, {}, RightFlag::None, QStringLiteral("工具-公告板-删除"), {},
                [this] { deleteNotice(); }});
    m_bar->addStretch();
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { reject(); }});
    m_form->setLastTarget(save);

    auto *inputs = new QGridLayout;
    int row = 0;
    // One label and input row per form column, in the order they were added; labels are
    // top-aligned so the multi-line Memo label stays level with the top of its input.
    for (const QString &column : m_form->columns()) {
        QLabel *label = m_form->label(column);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        inputs->addWidget(label, row, 0);
        inputs->addWidget(m_form->input(column)->widget(), row, 1);
        ++row;
    }
    inputs->setColumnStretch(1, 1);
    // The last row takes the spare height: with four columns the loop ends with row at 4, so row 3
    // (Memo) stretches.
    inputs->setRowStretch(row - 1, 1);

    auto *navRow = new QHBoxLayout;
    navRow->addWidget(m_nav);
    navRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 1);
    layout->addLayout(navRow);
    layout->addLayout(inputs);
    layout->addWidget(m_bar);
    m_form->reload();
    resize(640, 560);
}

TfrmBoard::~TfrmBoard() = default;

void TfrmBoard::open(QWidget *parent)
{
    // Built on the stack inside guarded and destroyed when exec returns, so each opening gets a
    // fresh window.
    CommandRunner::guarded(parent, [parent] {
        TfrmBoard board(parent);
        board.exec();
    });
}

void TfrmBoard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_form->focus(kTitle);
}

void TfrmBoard::done(int result)
{
    // However the dialog ends (关闭, Escape or the title bar), an insert or edit left on the shared
    // set is cancelled, so the set does not stay in edit after the board closes.
    if (m_records)
        m_records->cancel();
    QDialog::done(result);
}

void TfrmBoard::addNotice()
{
    // A changed notice is stored the way "保存" stores it, checks first, before the next one.
    if (m_form->isPending()) {
        if (!saveNotice())
            return;
    } else {
        // With nothing pending, an unmodified edit state is still cancelled before the append.
        m_records->cancel();
    }
    m_records->append();
    m_form->focus(kTitle);
}

bool TfrmBoard::saveNotice()
{
    // A failed required check returns false before anything is stored, which also stops addNotice
    // from appending.
    if (!m_form->checkRequired())
        return false;
    // false is the argument storePending names stampOwner, so the notice is stored without that
    // stamp.
    m_form->store(false);
    return true;
}

void TfrmBoard::deleteNotice()
{
    // An empty set has no current notice, so no question is asked.
    if (m_records->isEmpty())
        return;
    // Removes only on OK; Cancel leaves the set as it was.
    if (Prompter::okCancel(this, deleteQuestion(), Prompter::defaultTitle(), QMessageBox::Question))
        m_records->remove();
}
