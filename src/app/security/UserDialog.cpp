/*
 * Maintains the accounts: a table of users over UserListModel, the selected account's fields below
 * it, and buttons to add, save, delete and edit rights. One account is edited at a time;
 * m_modified and m_inserting mark it pending, and leaving it for another row, a new account or by
 * closing first asks whether to store it, which may store, discard or keep the user on it. store
 * validates through UserService, writes the row, reloads the current rights when the current user
 * is involved, and reloads the list on the stored ID. m_loading keeps the row-change handler quiet
 * while the code itself moves the selection.
 */
#include "UserDialog.h"
#include "FormKeys.h"
#include "RightDialog.h"
#include "UserListModel.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "security/CurrentRights.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Asked when a pending account is left for another row, for a new account, or by closing.
const QString unsavedQuestion = QStringLiteral("用户资料数据尚未保存，保存吗？");
}

TfrmUser::TfrmUser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("用户管理"));
    setModal(true);

    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // Enter does not press any of these buttons on its own; it steps through the fields
        // instead.
        FormKeys::noAutoDefault({b});
        return b;
    };
    QPushButton *add = button(QStringLiteral("新增"), "btnAdd");
    QPushButton *save = button(QStringLiteral("保存"), "btnSave");
    QPushButton *remove = button(QStringLiteral("删除"), "btnDelete");
    QPushButton *close = button(QStringLiteral("关闭"), "btnClose");
    QPushButton *rights = button(QStringLiteral("权限分配"), "btnRights");
    connect(add, &QPushButton::clicked, this, &TfrmUser::addUser);
    connect(save, &QPushButton::clicked, this, &TfrmUser::saveUser);
    connect(remove, &QPushButton::clicked, this, &TfrmUser::deleteUser);
    connect(close, &QPushButton::clicked, this, &TfrmUser::reject);
    connect(rights, &QPushButton::clicked, this, &TfrmUser::editRights);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {add, save, remove, rights})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(close);

    m_model = new UserListModel(this);
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("grdUsers"));
    m_list->setAccessibleName(QStringLiteral("用户列表"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setAlternatingRowColors(true);
    auto *listBox = new QGroupBox(QStringLiteral("用户列表"));
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_list);

    auto edit = [](const char *name, int maxLength) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    m_id = edit("edtUserID", 30);
    m_name = edit("edtUserName", 50);
    m_duty = edit("edtDuty", 50);
    m_memo = edit("edtMemo", 50);
    m_dept = new QComboBox;
    m_dept->setObjectName(QStringLiteral("cmbDept"));
    m_state = new QComboBox;
    m_state->setObjectName(QStringLiteral("cmbState"));
    m_sys = new QCheckBox(QStringLiteral("是否系统管理员"));
    m_sys->setObjectName(QStringLiteral("chkSys"));

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(8);
    FormKeys::addToGrid(fields, 0, 0, QStringLiteral("用户ID："), m_id);
    FormKeys::addToGrid(fields, 0, 2, QStringLiteral("用户名称："), m_name);
    FormKeys::addToGrid(fields, 1, 0, QStringLiteral("部　　门："), m_dept);
    FormKeys::addToGrid(fields, 1, 2, QStringLiteral("职　　务："), m_duty);
    FormKeys::addToGrid(fields, 2, 0, QStringLiteral("用户状态："), m_state);
    FormKeys::addToGrid(fields, 2, 2, QStringLiteral("备    注："), m_memo);
    fields->addWidget(m_sys, 3, 1);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(listBox, 1);
    layout->addLayout(fields);
    resize(680, 500);

    // Only user-driven signals mark the form modified (textEdited, activated, clicked), so showRow
    // filling the fields by code leaves m_modified false.
    for (QLineEdit *e : {m_id, m_name, m_duty, m_memo})
        connect(e, &QLineEdit::textEdited, this, &TfrmUser::markModified);
    for (QComboBox *c : {m_dept, m_state})
        connect(c, &QComboBox::activated, this, &TfrmUser::markModified);
    connect(m_sys, &QCheckBox::clicked, this, &TfrmUser::markModified);

    // The order eventFilter follows on Enter; m_sys is not part of it.
    m_enterOrder = {m_id, m_name, m_dept, m_duty, m_state, m_memo};
    for (QWidget *w : m_enterOrder)
        w->installEventFilter(this);

    CommandRunner::guarded(this, [this] {
        // The blank first item has empty data, meaning no department; each department is then
        // shown by its second value and keyed by its first as item data.
        m_dept->addItem(QString(), QString());
        for (const auto &d : UserService::departments())
            m_dept->addItem(d.second, d.first);
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Invalid indexes become -1, meaning no row.
                onCurrentRowChanged(current.isValid() ? current.row() : -1, previous.isValid() ? previous.row() : -1);
            });
    reload(QString());
    m_id->setFocus();
}

// ---- rows and fields ----

void TfrmUser::reload(const QString &selectId)
{
    QList<UserRow> rows;
    if (!CommandRunner::guarded(this, [&] { rows = UserService::listUsers(); }))
        return;
    // The model reset moves the selection; m_loading keeps onCurrentRowChanged from taking that as
    // a user's move.
    m_loading = true;
    m_model->setRows(rows);
    m_loading = false;
    const int row = m_model->indexOfUser(selectId);
    // Falls back to the first row when selectId is not in the list, an empty ID included, and to
    // no row when the list is empty.
    selectRow(row >= 0 ? row : (rows.isEmpty() ? -1 : 0));
}

void TfrmUser::selectRow(int row)
{
    // The selection is moved under m_loading, and showRow is then called directly, once.
    m_loading = true;
    if (row >= 0) {
        m_list->setCurrentIndex(m_model->index(row, 0));
        m_list->scrollTo(m_model->index(row, 0));
    } else {
        m_list->selectionModel()->clear();
    }
    m_loading = false;
    showRow(row);
}

int TfrmUser::currentRow() const
{
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmUser::showRow(int row)
{
    // Row -1 shows an empty UserRow, which also clears m_originalId.
    const UserRow r = row >= 0 ? m_model->row(row) : UserRow{};
    m_originalId = r.userId;
    m_inserting = false;
    m_modified = false;
    m_id->setText(r.userId);
    m_name->setText(r.userName);
    setDepartment(r.deptId);
    m_duty->setText(r.duty);
    setState(r.state);
    m_memo->setText(r.memo);
    m_sys->setChecked(r.sys);
    // Only a new account's ID may be typed: an existing ID is what its rights, log entries and
    // owned rows refer to.
    m_id->setEnabled(false);
}

void TfrmUser::setDepartment(const QString &deptId)
{
    // Matches on item data, the department code, not the shown name.
    int i = m_dept->findData(deptId);
    if (i < 0) {
        // A code whose department is gone stays as it is rather than being silently cleared.
        m_dept->addItem(deptId, deptId);
        i = m_dept->count() - 1;
    }
    m_dept->setCurrentIndex(i);
}

void TfrmUser::setState(const QString &state)
{
    // Rebuilt each time, so an unknown state added for one account does not linger for the next.
    m_state->clear();
    m_state->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    if (!state.isEmpty() && m_state->findText(state, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_state->addItem(state);
    // An empty state shows no selection; otherwise the exact, case-sensitive entry, which the step
    // above makes sure exists.
    m_state->setCurrentIndex(state.isEmpty() ? -1 : m_state->findText(state, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

UserRow TfrmUser::formRow() const
{
    UserRow r;
    r.userId = m_id->text();
    r.userName = m_name->text();
    // The code comes from item data; the blank item gives an empty code.
    r.deptId = m_dept->currentData().toString();
    r.deptName = m_dept->currentText();
    r.duty = m_duty->text();
    r.state = m_state->currentText();
    r.memo = m_memo->text();
    r.sys = m_sys->isChecked();
    return r;
}

void TfrmUser::markModified() { m_modified = true; }

void TfrmUser::focusField(UserService::Field field)
{
    switch (field) {
    // Focusing the ID also re-enables it, but only for a new account.
    case UserService::Field::UserId: m_id->setEnabled(m_inserting); m_id->setFocus(); break;
    case UserService::Field::UserName: m_name->setFocus(); break;
    case UserService::Field::Dept: m_dept->setFocus(); break;
    case UserService::Field::Duty: m_duty->setFocus(); break;
    case UserService::Field::None: break;
    }
}

void TfrmUser::onCurrentRowChanged(int row, int previous)
{
    if (m_loading)
        return;
    // Leaving a pending account asks first; a failed store keeps the user on it.
    if ((m_modified || m_inserting) && !resolvePending()) {
        // Stay on the pending account.
        m_loading = true;
        // A new account has no row to go back to, so the selection is cleared instead.
        if (previous >= 0 && !m_inserting)
            m_list->setCurrentIndex(m_model->index(previous, 0));
        else
            m_list->selectionModel()->clear();
        m_loading = false;
        return;
    }
    // Ignores a row index outside the model.
    if (row >= 0 && row < m_model->rowCount())
        showRow(row);
}

bool TfrmUser::eventFilter(QObject *watched, QEvent *event)
{
    if (FormKeys::isEnter(event)) {
        int i = m_enterOrder.indexOf(qobject_cast<QWidget *>(watched));
        if (i >= 0) {
            // Skips disabled fields, such as the ID of an existing account; Enter in the last
            // enabled field is swallowed with nowhere to go.
            for (++i; i < m_enterOrder.size(); ++i)
                if (m_enterOrder.at(i)->isEnabled()) {
                    m_enterOrder.at(i)->setFocus();
                    break;
                }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- storing ----

bool TfrmUser::store(StorePath path)
{
    const UserRow row = formRow();
    // The first missing required field is reported and focused, and nothing is stored.
    const UserService::Missing missing = UserService::firstMissing(row);
    if (missing.field != UserService::Field::None) {
        Prompter::warn(this, missing.message);
        focusField(missing.field);
        return false;
    }
    // The default account is never changed here, whichever way the change is stored.
    if (!m_inserting && m_originalId == UserService::defaultAdminId()) {
        Prompter::warn(this, QStringLiteral("对不起，系统默认用户不能修改！"));
        return false;
    }
    // Copied because the lambda and the code after it need the value from before m_inserting is
    // reset.
    const bool inserting = m_inserting;
    const bool ok = CommandRunner::guarded(this, [&] {
        // A new account is inserted with a flag telling whether the Save button stored it; an
        // existing one is updated under the ID it was read with, m_originalId.
        if (inserting)
            UserService::insertUser(row, path == StorePath::SaveButton);
        else
            UserService::updateUser(m_originalId, row);
        // Either the new or the old ID may be the current user's; then his rights are reloaded
        // within the same guarded step.
        if (row.userId == Session::currentUserId() || m_originalId == Session::currentUserId())
            CurrentRights::instance().refresh();
    });
    if (!ok)
        return false;
    m_inserting = false;
    m_modified = false;
    // Reselects the stored account by its new ID; showRow there also clears the pending flags.
    reload(row.userId);
    // The initial-password notice appears only for a new account stored with the Save button, not
    // one stored through the question.
    if (inserting && path == StorePath::SaveButton)
        Prompter::info(this, QStringLiteral("新增用户口令为%1，请提醒用户及时修改！").arg(Settings::initialUserPassword()));
    return true;
}

bool TfrmUser::resolvePending()
{
    if (!m_modified) {
        // A new row nothing was typed into is simply dropped.
        m_inserting = false;
        return true;
    }
    // Cancel discards the pending changes and lets the move go on; Ok stores, and the move goes on
    // only if that succeeds.
    if (!Prompter::okCancel(this, unsavedQuestion, Prompter::defaultTitle(), QMessageBox::Question, QMessageBox::Ok)) {
        m_inserting = false;
        m_modified = false;
        return true;
    }
    return store(StorePath::Question);
}

// ---- commands ----

void TfrmUser::addUser()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户管理-新增用户"), [this] {
        if ((m_modified || m_inserting) && !resolvePending())
            return;
        // selectRow(-1) clears the fields through showRow, which also resets m_inserting, so
        // m_inserting must be set after it.
        selectRow(-1);
        m_inserting = true;
        m_id->setEnabled(true);
        m_id->setFocus();
    });
}

void TfrmUser::saveUser()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户管理-保存用户"), [this] { store(StorePath::SaveButton); });
}

void TfrmUser::deleteUser()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户管理-删除用户"), [this] {
        const int row = currentRow();
        // A new account is judged by its check box, an existing one by its stored row rather than
        // the form.
        const bool sys = m_inserting ? m_sys->isChecked() : (row >= 0 && m_model->row(row).sys);
        if (sys) {
            Prompter::warn(this, QStringLiteral("对不起,系统用户不能删除!"));
            return;
        }
        // No selection and no new account: nothing to delete.
        if (!m_inserting && row < 0)
            return;
        if (!Prompter::okCancel(this, QStringLiteral("您真的要删除该用户吗？")))
            return;
        // A new account was never stored, so dropping it only needs the list reloaded.
        if (m_inserting) {
            m_inserting = false;
            m_modified = false;
            reload(QString());
            return;
        }
        UserService::deleteUser(m_originalId);
        m_modified = false;
        // The list then stands on the account that followed the deleted one.
        const QString next = row + 1 < m_model->rowCount() ? m_model->row(row + 1).userId
                             : row > 0                     ? m_model->row(row - 1).userId
                                                           : QString();
        // next was read from the model before this reload, so it names the former neighbour.
        // Example with rows 0 to 4: deleting row 2 picks row 3's ID, deleting row 4 picks row 3's
        // ID; deleting the only row picks no ID and reload selects nothing.
        reload(next);
    });
}

void TfrmUser::editRights()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户管理-权限分配"), [this] {
        // Rights belong to a stored account, so a new account or no selection opens nothing.
        if (m_inserting || currentRow() < 0)
            return;
        // Opened on m_originalId, the ID as stored, not the text in the ID field.
        TfrmRight editor(m_originalId, this);
        editor.exec();
    });
}

void TfrmUser::reject()
{
    // Only typed changes ask; an untouched new account closes without a question. Cancel closes
    // without storing, and a failed store keeps the dialog open.
    if (m_modified) {
        if (Prompter::okCancel(this, unsavedQuestion, Prompter::defaultTitle(), QMessageBox::Question, QMessageBox::Ok)) {
            if (!store(StorePath::Question))
                return;
        }
    }
    QDialog::reject();
}
