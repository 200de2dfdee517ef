/*
 * Edits one account's rights as ticks: each page of RightCatalogue becomes a tab, each entry a
 * code check box, and entries with flags get one box per flag. The boxes are indexed by code and
 * flag in m_codeBoxes and m_flagBoxes, which load fills from RightsService and chosenRights reads
 * back into a map from code to flag bits. save hands that map to RightsService together with the
 * rights as last read; on a RecordConflict it rethrows the conflict with a callback that reloads
 * the stored rights while keeping the user's own changes.
 */
#include "RightDialog.h"
#include "FormKeys.h"

#include "CommandRunner.h"
#include "db/DbError.h"
#include "security/RightCatalogue.h"
#include "security/RightsService.h"
#include "security/UserService.h"

#include <QCheckBox>
#include <QPointer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Ties a right flag to its column heading and to the name used in its check box's object name.
struct FlagColumn {
    unsigned flag;
    const char *caption;
    const char *name;
};
const FlagColumn flagColumns[] = {{RightFlag::Insert, "新增", "Insert"}, {RightFlag::Modify, "修改", "Modify"},
                                  {RightFlag::Delete, "删除", "Delete"}, {RightFlag::Query, "查询", "Query"},
                                  {RightFlag::Print, "打印", "Print"}};

// A flag not in the table falls back to the first column, Insert.
const FlagColumn &column(unsigned flag)
{
    for (const FlagColumn &c : flagColumns)
        if (c.flag == flag)
            return c;
    return flagColumns[0];
}

// Keeps catalogue order, which is also the row order on the page.
QList<RightEntry> entriesOf(const QString &page)
{
    QList<RightEntry> out;
    for (const RightEntry &e : RightCatalogue::entries())
        if (e.page == page)
            out << e;
    return out;
}

QLabel *heading(const QString &text)
{
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TfrmRight::TfrmRight(const QString &userId, QWidget *parent) : QDialog(parent), m_userId(userId)
{
    setObjectName(QStringLiteral("frmRight"));
    setWindowTitle(QStringLiteral("权限分配"));
    setModal(true);

    // If the lookup fails, user stays default-constructed and the header shows its empty name; the
    // editor still opens.
    UserRow user;
    CommandRunner::guarded(this, [&] { user = UserService::find(userId); });
    auto readOnly = [](const char *name, const QString &text) {
        auto *e = new QLineEdit(text);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    auto *header = new QGroupBox(QStringLiteral("用户信息"));
    auto *headerLayout = new QGridLayout(header);
    FormKeys::addToGrid(headerLayout, 0, 0, QStringLiteral("用户ID："), readOnly("edtUserID", userId));
    FormKeys::addToGrid(headerLayout, 0, 2, QStringLiteral("用户名称："), readOnly("edtUserName", user.userName));
    headerLayout->setColumnStretch(1, 1);
    headerLayout->setColumnStretch(3, 2);

    auto *caption = new QLabel(QStringLiteral("权限分配"));
    QFont f = caption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    caption->setFont(f);

    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pgcRights"));
    const QStringList pages = RightCatalogue::pages();
    // The tab index is the page number that m_pageBoxes, m_selectAll and the "chkAll" names use.
    for (int i = 0; i < pages.size(); ++i)
        tabs->addTab(buildPage(i, pages.at(i)), pages.at(i));

    auto *save = new QPushButton(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("btnSave"));
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("btnClose"));
    FormKeys::noAutoDefault({save, close});
    connect(save, &QPushButton::clicked, this, &TfrmRight::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(caption);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // Runs after all pages are built, so every box load sets already exists.
    load();
}

QWidget *TfrmRight::buildPage(int page, const QString &name)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    auto *all = new QCheckBox(QStringLiteral("全部选择"));
    all->setObjectName(QStringLiteral("chkAll%1").arg(page));
    m_selectAll.insert(page, all);
    layout->addWidget(all);

    const QList<RightEntry> entries = entriesOf(name);
    // The union of the page's flags chooses its layout: no flags, exactly Insert and Delete, or
    // anything else.
    unsigned offered = 0;
    for (const RightEntry &e : entries)
        offered |= e.flags;

    if (offered == 0) {
        // Codes only: two columns.
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(40);
        // Example: 5 entries give 3 per column, so shown entries 0 to 2 fill column 0 and 3 to 4
        // column 1; hidden entries count in the division but take no cell.
        const int perColumn = (int(entries.size()) + 1) / 2;
        int shown = 0;
        for (const RightEntry &e : entries) {
            auto *box = new QCheckBox(e.label);
            box->setObjectName(QStringLiteral("chk") + e.code);
            m_codeBoxes.insert(e.code, box);
            m_pageBoxes[page] << box;
            // A hidden box is still registered, so "全部选择" and load reach it; it is only left out
            // of the grid.
            if (!e.shownInEditor) {
                box->setParent(w);
                box->hide();
                continue;
            }
            grid->addWidget(box, shown % perColumn, shown / perColumn);
            ++shown;
        }
        grid->setColumnStretch(2, 1);
        layout->addLayout(grid);
    } else if (offered == (RightFlag::Insert | RightFlag::Delete)) {
        // The reference lists, in two groups side by side, each with its own flag headings.
        auto *groups = new QHBoxLayout;
        // Example: 5 entries give half 3: the first group holds entries 0 to 2, the second 3 and
        // 4, each from grid row 1 below the headings.
        const int half = int(entries.size() + 1) / 2;
        for (int g = 0; g < 2; ++g) {
            auto *box = new QGroupBox;
            auto *grid = new QGridLayout(box);
            grid->addWidget(heading(QStringLiteral("新增")), 0, 1);
            grid->addWidget(heading(QStringLiteral("删除")), 0, 2);
            for (int i = g * half; i < qMin(int(entries.size()), (g + 1) * half); ++i)
                addCodeRow(grid, i - g * half + 1, entries.at(i), {RightFlag::Insert, RightFlag::Delete}, page);
            grid->setColumnStretch(0, 1);
            groups->addWidget(box);
        }
        layout->addLayout(groups);
    } else {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(18);
        const QList<unsigned> cols = {RightFlag::Insert, RightFlag::Modify, RightFlag::Delete, RightFlag::Query,
                                      RightFlag::Print};
        for (int c = 0; c < cols.size(); ++c)
            grid->addWidget(heading(QString::fromUtf8(column(cols.at(c)).caption)), 0, c + 1);
        // Row 0 holds the headings, so entry i goes in row i + 1.
        for (int i = 0; i < entries.size(); ++i)
            addCodeRow(grid, i + 1, entries.at(i), cols, page);
        grid->setColumnStretch(0, 1);
        layout->addLayout(grid);
    }
    layout->addStretch();

    // Connected to clicked, not toggled, so only a user's click fans out to the page; load setting
    // the box does not.
    connect(all, &QCheckBox::clicked, this, [this, page](bool checked) {
        for (QCheckBox *b : m_pageBoxes.value(page))
            b->setChecked(checked);
    });
    return w;
}

void TfrmRight::addCodeRow(QGridLayout *grid, int row, const RightEntry &entry, const QList<unsigned> &flagCols, int page)
{
    auto *box = new QCheckBox(entry.label);
    box->setObjectName(QStringLiteral("chk") + entry.code);
    m_codeBoxes.insert(entry.code, box);
    m_pageBoxes[page] << box;
    grid->addWidget(box, row, 0);
    for (int c = 0; c < flagCols.size(); ++c) {
        const unsigned flag = flagCols.at(c);
        // A flag the entry does not carry leaves its cell empty, so the columns stay aligned
        // across rows.
        if (!(entry.flags & flag))
            continue;
        const FlagColumn &fc = column(flag);
        auto *fb = new QCheckBox;
        // Example: code 101 with Modify gets the object name chk101_Modify.
        fb->setObjectName(QStringLiteral("chk%1_%2").arg(entry.code, QString::fromLatin1(fc.name)));
        fb->setAccessibleName(entry.label + QLatin1Char(' ') + QString::fromUtf8(fc.caption));
        fb->setToolTip(fb->accessibleName());
        m_flagBoxes[entry.code].insert(flag, fb);
        m_pageBoxes[page] << fb;
        grid->addWidget(fb, row, c + 1, Qt::AlignCenter);
    }
    // Giving up a code gives up its flags; taking it again starts without any.
    connect(box, &QCheckBox::toggled, this, [this, code = entry.code](bool checked) {
        // Ticking a code again adds no flags.
        if (checked)
            return;
        for (QCheckBox *fb : m_flagBoxes.value(code))
            fb->setChecked(false);
    });
}

QCheckBox *TfrmRight::flagBox(const QString &code, unsigned flag) const
{
    // Null when the code has no box for that flag.
    return m_flagBoxes.value(code).value(flag);
}

void TfrmRight::load()
{
    QMap<QString, unsigned> held;
    // On a failed read the boxes and m_asRead keep their previous state.
    if (!CommandRunner::guarded(this, [&] { held = RightsService::load(m_userId); }))
        return;
    m_asRead = held;
    for (const RightEntry &e : RightCatalogue::entries()) {
        // Entries the editor does not save are left untouched, neither ticked nor cleared.
        if (!e.savedByEditor)
            continue;
        QCheckBox *box = m_codeBoxes.value(e.code);
        box->setChecked(held.contains(e.code));
        const auto flags = m_flagBoxes.value(e.code);
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            it.value()->setChecked(held.contains(e.code) && (held.value(e.code) & it.key()));
    }
}

QMap<QString, unsigned> TfrmRight::chosenRights() const
{
    QMap<QString, unsigned> out;
    for (const RightEntry &e : RightCatalogue::entries()) {
        // A ticked code with no ticked flag is still saved, with bits 0; an unticked code is left
        // out entirely.
        if (!e.savedByEditor || !m_codeBoxes.value(e.code)->isChecked())
            continue;
        unsigned bits = 0;
        const auto flags = m_flagBoxes.value(e.code);
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            if (it.value()->isChecked())
                bits |= it.key();
        out.insert(e.code, bits);
    }
    return out;
}

void TfrmRight::save()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户管理-权限分配-保存"), [this] {
        try {
            // m_asRead goes along as what this save expects to replace.
            RightsService::save(m_userId, chosenRights(), &m_asRead);
        } catch (const RecordConflict &e) {
            // The callback may run after the dialog is gone; the QPointer then makes it do
            // nothing.
            QPointer<TfrmRight> self(this);
            throw RecordConflict(e.kind(), [self] {
                if (self)
                    self->reloadKeepingChanges();
            });
        }
    });
}

void TfrmRight::reloadKeepingChanges()
{
    // Both snapshots must be taken before load overwrites m_asRead and the boxes.
    const QMap<QString, unsigned> wasRead = m_asRead;
    const QMap<QString, unsigned> mine = chosenRights();
    load();
    for (const RightEntry &e : RightCatalogue::entries()) {
        if (!e.savedByEditor)
            continue;
        const bool chosen = mine.contains(e.code);
        // Only boxes that differ from the last read count as the user's changes and are reapplied;
        // the rest keep the freshly loaded value. Example: the read had A with Insert, the user
        // unticked A, and the store now holds A with Insert and Delete; after load A and both
        // flags are ticked, A differs so it is unticked again, and its toggled handler clears both
        // flags.
        if (chosen != wasRead.contains(e.code))
            m_codeBoxes.value(e.code)->setChecked(chosen);
        const auto flags = m_flagBoxes.value(e.code);
        for (auto it = flags.cbegin(); it != flags.cend(); ++it) {
            const bool on = chosen && (mine.value(e.code) & it.key());
            // Each flag is compared with its state as last read, so flags the user never touched
            // follow the store.
            if (on != (wasRead.contains(e.code) && (wasRead.value(e.code) & it.key())))
                it.value()->setChecked(on);
        }
    }
}
