/*
 * Builds the editor for any reference list from its descriptor: grid columns, a command bar and
 * one input per Field, all over the list's shared record set. The constructor also asks the data
 * module for tblColor and for every lookup table before the inputs are built. addRow, saveRow and
 * deleteRow work through the RecordForm and that set. After each successful store or delete, the
 * list's LookupCache entry is invalidated, so lookups elsewhere read the table again. done cancels
 * whatever is pending on every way out. ReferenceEditor::open finds a list by right code or object
 * name and runs the dialog inside CommandRunner::guarded.
 */
#include "ReferenceEditor.h"
#include "ColorWindow.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/LookupCache.h"
#include "db/RecordSet.h"
#include "db/SqlErrors.h"
#include "form/ColorCode.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/DataGrid.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace ReferenceLists;

namespace {

// Maps a field's InputKind onto an input spec. Every PickList offers continents(). Colour becomes
// a tblColor lookup that shows ColorID as both code and name, decorated with a swatch icon. Any
// other kind gets a default spec.
InputSpec specFor(const Field &f)
{
    switch (f.kind) {
    case InputKind::Text:
        return InputSpec::of(FormInput::Kind::Text);
    case InputKind::Number:
        return InputSpec::of(FormInput::Kind::Number);
    case InputKind::PickList:
        return InputSpec::pick(continents());
    case InputKind::Lookup:
        return InputSpec::lookup(f.lookupTable, f.lookupCode, f.lookupName);
    case InputKind::Colour: {
        InputSpec s = InputSpec::lookup(QStringLiteral("tblColor"), QStringLiteral("ColorID"), QStringLiteral("ColorID"));
        s.decoration = colorSwatchIcon;
        return s;
    }
    }
    return {};
}

} // namespace

TfrmReferenceList::TfrmReferenceList(const List &list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setObjectName(list.objectName);
    setWindowTitle(list.caption);
    DataModule &dm = DataModule::instance();
    m_records = dm.set(list.table);
    // The returned sets are not kept; the calls only obtain the colour and lookup tables from the
    // data module before the inputs that read them are created.
    if (list.colour())
        dm.set(QStringLiteral("tblColor"));
    for (const Field &f : list.fields)
        if (f.kind == InputKind::Lookup)
            dm.set(f.lookupTable);

    auto *layout = new QVBoxLayout(this);
    auto *gridLabel = new QLabel(list.gridLabel, this);
    m_grid = new DataGrid(this);
    m_grid->setExportRight(list.rightCode, list.logText(QStringLiteral("导出")));
    m_grid->setGroupingEnabled(false);
    QList<GridColumn> columns;
    // A grid column shows gridField when the field names one, and the stored column otherwise.
    // Memo gets a width of 180, every other column 100.
    for (const Field &f : list.fields)
        columns << GridColumn{f.gridField.isEmpty() ? f.column : f.gridField, f.caption,
                              f.column == QLatin1String("Memo") ? 180 : 100};
    m_grid->setRecordSet(m_records, columns);
    m_grid->view()->setAccessibleName(accessibleText(list.gridLabel));
    gridLabel->setBuddy(m_grid->view());
    layout->addWidget(gridLabel);
    layout->addWidget(m_grid, 1);

    m_bar = new CommandBar(this);
    m_bar->setRecordSet(m_records);
    // Only "新增" and "删除" carry the list's right code, with the Insert and Delete flags. "保存" and
    // "关闭" need no right, and "关闭" writes no log line.
    m_bar->add({QStringLiteral("新增"), QKeySequence(QStringLiteral("Ctrl+A")), list.rightCode, RightFlag::Insert,
                list.logText(QStringLiteral("新增")), {}, [this] { addRow(); }});
    QPushButton *save = m_bar->add({QStringLiteral("保存"), QKeySequence(QStringLiteral("Ctrl+S")), {}, RightFlag::None,
                                    list.logText(QStringLiteral("保存")), {}, [this] { saveRow(); }});
    m_bar->add({QStringLiteral("删除"), QKeySequence(QStringLiteral("Ctrl+D")), list.rightCode, RightFlag::Delete,
                list.logText(QStringLiteral("删除")), {}, [this] { deleteRow(); }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(list.closeShortcut), {}, RightFlag::None, {}, {},
                [this] { reject(); }});
    m_bar->addStretch();
    layout->addWidget(m_bar);

    auto *inputs = new QGridLayout;
    inputs->setColumnStretch(1, 1);
    m_form = new RecordForm(m_records, this);
    int row = 0;
    for (const Field &f : list.fields) {
        FormInput *in = m_form->add(f.column, f.label, specFor(f));
        QLabel *label = m_form->label(f.column);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        inputs->addWidget(label, row, 0);
        // A colour field gets its helper button only when the list names one. The optional key is
        // a window-wide QShortcut, and the button's tooltip shows the caption followed by the key
        // in brackets.
        if (f.kind == InputKind::Colour && !list.colourButton.isEmpty()) {
            auto *box = new QHBoxLayout;
            m_colourButton = new QPushButton(list.colourButton, this);
            m_colourButton->setAccessibleName(list.colourButton);
            if (!list.colourButtonShortcut.isEmpty()) {
                auto *shortcut = new QShortcut(QKeySequence(list.colourButtonShortcut), this);
                connect(shortcut, &QShortcut::activated, this, &TfrmReferenceList::showColourList);
                m_colourButton->setToolTip(QStringLiteral("%1 (%2)").arg(list.colourButton, list.colourButtonShortcut));
            }
            connect(m_colourButton, &QPushButton::clicked, this, &TfrmReferenceList::showColourList);
            box->addWidget(in->widget(), 1);
            box->addWidget(m_colourButton);
            inputs->addLayout(box, row, 1);
        } else {
            inputs->addWidget(in->widget(), row, 1);
        }
        if (!f.required.isEmpty())
            m_form->addRequired(f.column, f.required);
        ++row;
    }
    m_form->setLastTarget(save);
    layout->addLayout(inputs);
    m_form->reload();
    resize(620, 500);
}

TfrmReferenceList::~TfrmReferenceList() = default;

// Removes any number of trailing full-width (U+FF1A) or ASCII colons, so "颜色信息列表：" becomes
// "颜色信息列表".
QString TfrmReferenceList::accessibleText(const QString &label)
{
    QString t = label;
    while (t.endsWith(QChar(0xFF1A)) || t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t;
}

void TfrmReferenceList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The code input takes the focus every time the dialog is shown, not only the first time.
    m_form->focus(m_list.code().column);
}

void TfrmReferenceList::done(int result)
{
    // Any pending insert or edit is dropped, so leaving the dialog never stores a change.
    if (m_records)
        m_records->cancel();
    QDialog::done(result);
}

void TfrmReferenceList::showColourList()
{
    TfrmColor colours(this);
    colours.exec();
}

void TfrmReferenceList::addRow()
{
    // A pending change is stored first the way "保存" stores it (checks included); a refusal
    // or a failed check stops here with the change still pending.
    if (m_form->isPending()) {
        if (!saveRow())
            return;
    } else {
        // With nothing pending, any open edit state is cancelled before the append.
        m_records->cancel();
    }
    m_records->append();
    m_form->focus(m_list.code().column);
}

bool TfrmReferenceList::saveRow()
{
    if (!m_form->checkRequired())
        return false;
    // The required checks run even when nothing is pending, so an empty required input still
    // returns false. Once they pass, a row with nothing pending counts as done.
    if (!m_form->isPending())
        return true;
    try {
        m_form->store(false);
        // Cached lookups of this table are dropped so the next lookup reads the stored row.
        LookupCache::instance().invalidate(m_list.table);
        return true;
    } catch (const RecordConflict &e) {
        // A conflict is left to offerReload, and the method then returns false.
        RecordForm::offerReload(this, e);
    } catch (const DbError &e) {
        // Refused (a duplicate code, a missing column value): the row stays pending.
        const QString memo = m_list.description().column;
        // An empty description wins over every other cause: its own message is shown and the
        // description input takes the focus, whatever the DbError was. Any DbError that is not a
        // constraint refusal, with the description filled, shows nothing and still returns false.
        if (m_form->input(memo)->shownText().isEmpty()) {
            Prompter::warn(this, m_list.descriptionMessage);
            m_form->focus(memo);
        } else if (const auto *refused = dynamic_cast<const DbConstraintError *>(&e)) {
            // A refusal the user can mend is said, instead of leaving him with a row that
            // silently did not store.
            const bool onCode = refused->column().compare(m_list.code().column, Qt::CaseInsensitive) == 0;
            // Only a refusal on the code column has its message name the field, using the code's
            // caption. The focus goes to the code when the refusal names the code or names no
            // column, and otherwise to the refused column.
            const QString label = onCode ? m_list.code().caption : QString();
            Prompter::warn(this, refused->withField(label));
            m_form->focus(onCode || refused->column().isEmpty() ? m_list.code().column : refused->column());
        }
    }
    return false;
}

void TfrmReferenceList::deleteRow()
{
    // An empty list returns at once, without asking.
    if (m_records->isEmpty())
        return;
    if (!Prompter::okCancel(this, QStringLiteral("真的要删除该条记录吗?"), Prompter::defaultTitle(),
                            QMessageBox::Question))
        return;
    // There is no try here. If remove throws, the cache invalidation below is skipped and the
    // exception leaves this method.
    m_records->remove();
    LookupCache::instance().invalidate(m_list.table);
}

namespace ReferenceEditor {

int open(const QString &name, QWidget *parent)
{
    // A right code is tried first, then a window name, so a name that could match both resolves as
    // a right code.
    const List *list = byRightCode(name);
    if (!list)
        list = byObjectName(name);
    if (!list)
        return -1;
    // If the guarded call never reaches exec, the caller receives Rejected.
    int result = QDialog::Rejected;
    CommandRunner::guarded(parent, [&] {
        TfrmReferenceList editor(*list, parent);
        result = editor.exec();
    });
    return result;
}

} // namespace ReferenceEditor
