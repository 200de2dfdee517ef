/*
 * Drives the dialog that hands codes from one user to another. Showing the dialog loads both user
 * lists. "刷    新" fills the left list with the source user's codes for the chosen content, and the
 * arrow buttons move codes between the two lists. "确认分配" checks the target, assigns the codes in
 * the right list and reloads cursors. "升级" runs upgradeOwnerless. Both of those show the shared
 * TfrmUpdate window while they block, then keep their counts in m_last.
 */
#include "AssignWindow.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "maintenance/UpgradeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using WorkAssignment::Content;

QString TfrmAssign::assignProgressText() { return QStringLiteral("正在分配资料到目标用户ID，请稍候..."); }
QString TfrmAssign::assignedText() { return QStringLiteral("提醒用户：分配成功！"); }
QString TfrmAssign::upgradedText() { return QStringLiteral("数据升级完成！请选择相关内容进行分配！"); }

QString TfrmAssign::noteText()
{
    return QStringLiteral("使用QXR 3.0及以前版本数据的用户，\n请先按“升级”按钮升级数据，再进行分配！");
}

namespace {

QComboBox *userInput(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    // A typed ID is used through currentText() but is never added to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QStringList codes(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void moveAll(QListWidget *from, QListWidget *to)
{
    // An empty source leaves the destination as it was.
    if (from->count() == 0)
        return;
    // Codes moved across one by one before are dropped from both lists.
    to->clear();
    to->addItems(codes(from));
    from->clear();
}

void moveOne(QListWidget *from, QListWidget *to)
{
    if (from->count() == 0)
        return;
    // The current item moves only if it is also selected; otherwise the first row moves. Example:
    // with nothing selected, row 0 goes across.
    const int row = from->currentRow() >= 0 && from->currentItem() && from->currentItem()->isSelected()
                        ? from->currentRow()
                        : 0;
    to->addItem(from->takeItem(row)->text());
}

} // namespace

TfrmAssign::TfrmAssign(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAssign"));
    setWindowTitle(QStringLiteral("客户业务工作分配"));

    auto *contentBox = new QGroupBox(QStringLiteral("请选择具体内容："), this);
    m_customers = new QRadioButton(QStringLiteral("客户资料"), contentBox);
    m_operations = new QRadioButton(QStringLiteral("业务资料"), contentBox);
    // Customers are the default content.
    m_customers->setChecked(true);
    auto *contentLayout = new QHBoxLayout(contentBox);
    contentLayout->addWidget(m_customers);
    contentLayout->addWidget(m_operations);
    contentLayout->addStretch();

    auto *sourceLabel = new QLabel(QStringLiteral("请选择原用户ID："), this);
    m_source = userInput(this);
    labelInput(sourceLabel, m_source);
    auto *targetLabel = new QLabel(QStringLiteral("分配给目标用户ID："), this);
    m_target = userInput(this);
    labelInput(targetLabel, m_target);

    m_left = new QListWidget(this);
    m_left->setObjectName(QStringLiteral("lstLeft"));
    m_left->setAccessibleName(QStringLiteral("原用户资料"));
    m_right = new QListWidget(this);
    m_right->setObjectName(QStringLiteral("lstRight"));
    m_right->setAccessibleName(QStringLiteral("待分配资料"));

    QPushButton *refresh = addButton(QStringLiteral("刷    新"), QStringLiteral("btnRefresh"));
    QPushButton *allRight = addButton(QStringLiteral(">>"), QStringLiteral("btnAllRight"));
    QPushButton *oneRight = addButton(QStringLiteral(">"), QStringLiteral("btnOneRight"));
    QPushButton *allLeft = addButton(QStringLiteral("<<"), QStringLiteral("btnAllLeft"));
    QPushButton *oneLeft = addButton(QStringLiteral("<"), QStringLiteral("btnOneLeft"));
    QPushButton *assignButton = addButton(QStringLiteral("确认分配"), QStringLiteral("btnAssign"));
    QPushButton *upgradeButton = addButton(QStringLiteral("升级"), QStringLiteral("btnUpgrade"));
    QPushButton *close = addButton(QStringLiteral("关闭"), QStringLiteral("btnClose"));
    auto *note = new QLabel(noteText(), this);
    note->setObjectName(QStringLiteral("lblNote"));

    // One progress window is made here and reused by every assignment and upgrade.
    m_progress = new TfrmUpdate(this);

    // A lambda is used here because fill() returns a bool that the click does not need.
    connect(refresh, &QPushButton::clicked, this, [this] { fill(); });
    connect(allRight, &QPushButton::clicked, this, &TfrmAssign::moveAllRight);
    connect(oneRight, &QPushButton::clicked, this, &TfrmAssign::moveOneRight);
    connect(allLeft, &QPushButton::clicked, this, &TfrmAssign::moveAllLeft);
    connect(oneLeft, &QPushButton::clicked, this, &TfrmAssign::moveOneLeft);
    connect(m_left, &QListWidget::itemDoubleClicked, this, &TfrmAssign::moveOneRight);
    connect(m_right, &QListWidget::itemDoubleClicked, this, &TfrmAssign::moveOneLeft);
    connect(assignButton, &QPushButton::clicked, this, [this] { assign(); });
    connect(upgradeButton, &QPushButton::clicked, this, [this] { upgrade(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *users = new QGridLayout;
    users->addWidget(sourceLabel, 0, 0);
    users->addWidget(m_source, 0, 1);
    users->addWidget(refresh, 0, 2);
    users->addWidget(targetLabel, 1, 0);
    users->addWidget(m_target, 1, 1);
    users->setColumnStretch(1, 1);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    for (QPushButton *b : {allRight, oneRight, allLeft, oneLeft})
        arrows->addWidget(b);
    arrows->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_left, 1);
    lists->addLayout(arrows);
    lists->addWidget(m_right, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(upgradeButton);
    bottom->addWidget(note, 1);
    bottom->addWidget(assignButton);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(contentBox);
    layout->addLayout(users);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(640, 480);
}

QPushButton *TfrmAssign::addButton(const QString &caption, const QString &objectName)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    // Without auto-default, pressing Enter in a user input does not press whichever button last
    // had focus.
    b->setAutoDefault(false);
    m_buttons << b;
    return b;
}

// The match is on the exact caption, spaces included ("刷    新"). The first match wins, and null
// means no button has that caption.
QPushButton *TfrmAssign::button(const QString &caption) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TfrmAssign::open(QWidget *parent)
{
    // The dialog lives on the stack, so every opening starts fresh and is destroyed when exec()
    // returns.
    TfrmAssign window(parent);
    window.exec();
}

void TfrmAssign::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing reloads the user IDs, after the base class has handled the event.
    loadUsers();
}

void TfrmAssign::loadUsers()
{
    CommandRunner::guarded(this, [this] {
        const QStringList sources = WorkAssignment::sourceUserIds();
        const QStringList targets = WorkAssignment::targetUserIds();
        m_source->clear();
        m_source->addItems(sources);
        // Both inputs start with no choice, so fill() and assign() warn until a user is picked or
        // typed.
        m_source->setCurrentIndex(-1);
        m_target->clear();
        m_target->addItems(targets);
        m_target->setCurrentIndex(-1);
    });
}

Content TfrmAssign::content() const
{
    return m_operations->isChecked() ? Content::Operations : Content::Customers;
}

QStringList TfrmAssign::leftCodes() const { return codes(m_left); }
QStringList TfrmAssign::rightCodes() const { return codes(m_right); }

bool TfrmAssign::fill()
{
    // Both lists are cleared before the check, so a refused refresh also throws away the codes
    // waiting on the right.
    m_left->clear();
    m_right->clear();
    const QString source = m_source->currentText();
    if (source.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请选择原用户ID！"));
        m_source->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // content() is read at the time of the call, so switching the radio buttons takes effect only
    // on the next refresh.
    return CommandRunner::guarded(this, [&] { m_left->addItems(WorkAssignment::codesOf(content(), source)); });
}

void TfrmAssign::moveAllRight() { moveAll(m_left, m_right); }
void TfrmAssign::moveOneRight() { moveOne(m_left, m_right); }
void TfrmAssign::moveAllLeft() { moveAll(m_right, m_left); }
void TfrmAssign::moveOneLeft() { moveOne(m_right, m_left); }

void TfrmAssign::showProgress(const QString &text)
{
    m_progress->setWindowTitle(text);
    if (auto *label = m_progress->findChild<QLabel *>(QStringLiteral("lblWait")))
        label->setText(text);
    // The progress window is at least 320 pixels wide, and otherwise as large as its contents
    // need.
    m_progress->setFixedSize(m_progress->sizeHint().expandedTo(QSize(320, 0)));
    m_progress->show();
    m_progress->raise();
    // Painted before the database work blocks the thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TfrmAssign::assign()
{
    const QString target = m_target->currentText();
    if (target.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请选择目标用户ID！"));
        m_target->setFocus(Qt::OtherFocusReason);
        return false;
    }
    WorkAssignment::Result result;
    // A refused target is told before any progress shows.
    if (!CommandRunner::guarded(this, [&] { result.refusal = WorkAssignment::checkTarget(target); }))
        return false;
    // The assignment runs only for a target that checkTarget did not refuse. A refused target
    // skips straight to the warning below.
    if (result.refusal == WorkAssignment::Refusal::None) {
        showProgress(assignProgressText());
        // Hidden before any message, the error message included.
        const bool ok = CommandRunner::guarded(this, [&] {
            // The guard hides the progress window whenever the lambda exits, whether it returns or
            // throws.
            const auto hide = qScopeGuard([this] { m_progress->hide(); });
            // The source is read again from its input, and only the codes in the right list are
            // assigned.
            result = WorkAssignment::assign(content(), m_source->currentText(), target, rightCodes());
            // Cursors are reloaded only after an assignment that was not refused.
            if (result.refusal == WorkAssignment::Refusal::None)
                WorkAssignment::reloadCursors(content());
        });
        if (!ok)
            return false;
    }
    // The result is kept on a refusal as well as on success, but not when the guarded work failed.
    m_last = result;
    if (result.refusal != WorkAssignment::Refusal::None) {
        Prompter::warn(this, WorkAssignment::refusalMessage(result.refusal));
        m_target->setFocus(Qt::OtherFocusReason);
        return false;
    }
    Prompter::info(this, assignedText());
    // After success only the right list is emptied; the left list stays as it was filled.
    m_right->clear();
    return true;
}

bool TfrmAssign::upgrade()
{
    WorkAssignment::Result result;
    // The upgrade uses TfrmUpdate's own text as its progress caption.
    showProgress(TfrmUpdate::text());
    const bool ok = CommandRunner::guarded(this, [&] {
        const auto hide = qScopeGuard([this] { m_progress->hide(); });
        result = WorkAssignment::upgradeOwnerless();
    });
    if (!ok)
        return false;
    m_last = result;
    Prompter::info(this, upgradedText());
    return true;
}
