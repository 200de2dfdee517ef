/*
 * Two code pickers. LookupCombo is a line edit with a completer over a LookupModel: typing filters
 * the model, and resolve binds a code only when the text is exactly one entry's code or name. On
 * Return or focus loss, commitText settles the text and marks the input red when nothing unique
 * matched, and m_before lets Escape restore the code held at focus-in. CodeCombo is a combo box
 * filled from the code and name columns of a RecordSet and reloaded on its resets, posts and
 * removals. Its first item has an empty code, and it emits codeChanged only when the code actually
 * changes.
 */
#include "LookupCombo.h"
#include "LookupModel.h"

#include "db/RecordSet.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>

LookupCombo::LookupCombo(QWidget *parent) : QLineEdit(parent)
{
    m_model = new LookupModel(this);
    m_completer = new QCompleter(m_model, this);
    // The model does the filtering; the completer only shows its rows.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCompletionRole(LookupModel::NameRole);
    m_completer->setMaxVisibleItems(12);
    m_completer->setWidget(this);
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) { choose(index.data(LookupModel::CodeRole).toString()); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        resolve(text);
        // Once the text binds a code or is empty, the red mark is cleared while typing. A partial
        // text keeps whatever mark it had until commitText decides.
        if (!m_code.isEmpty() || text.trimmed().isEmpty())
            showMatched(true);
        m_model->setFilter(text);
        // The popup opens only when the filtered model has rows, so a text with no match hides it
        // rather than showing an empty list.
        if (m_model->rowCount() > 0)
            m_completer->complete();
        else
            m_completer->popup()->hide();
    });
    connect(this, &QLineEdit::returnPressed, this, &LookupCombo::commitText);
    auto *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(open, &QAction::triggered, this, &LookupCombo::showPopup);
}

void LookupCombo::setSource(RecordSet *rs, const QString &codeField, const QString &nameField)
{
    m_model->setSource(rs, codeField, nameField);
    // Re-shows the bound code with the new source's name. A code missing from the source stays in
    // the text as the raw code.
    setText(shownText(m_code));
}

QString LookupCombo::shownText(const QString &code) const
{
    const int e = m_model->indexOfCode(code);
    return e >= 0 ? m_model->nameAt(e) : code;
}

void LookupCombo::setCode(const QString &code)
{
    setText(shownText(code));
    // The text is set before bind, so codeChanged listeners already see the matching text.
    bind(code);
    showMatched(true);
}

void LookupCombo::bind(const QString &code)
{
    // This is the only place LookupCombo emits codeChanged, and only when the code differs from
    // the bound one.
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged(m_code);
}

void LookupCombo::showMatched(bool matched)
{
    if (matched == m_matched)
        return;
    m_matched = matched;
    setStyleSheet(matched ? QString() : QStringLiteral("QLineEdit { border: 2px solid #d00000; }"));
    setToolTip(matched ? QString() : QStringLiteral("没有唯一匹配的条目，请从列表中选择"));
}

void LookupCombo::choose(const QString &code)
{
    m_completer->popup()->hide();
    setCode(code);
}

void LookupCombo::showPopup()
{
    m_model->setFilter(QString());
    m_completer->complete();
}

void LookupCombo::resolve(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        bind(QString());
        return;
    }
    // A text that still equals the bound entry's shown name keeps that code without a search, even
    // if another entry shares the name.
    if (!m_code.isEmpty() && typed == shownText(m_code))
        return;
    // Only the one entry whose code or whole name is the text; a part of a name binds nothing.
    QString found;
    int matches = 0;
    // An exact, case-sensitive code match wins outright. Otherwise the scan stops at a second
    // match, so two entries with the same name give matches 2 and bind nothing.
    if (m_model->indexOfCode(typed) >= 0) {
        found = typed;
        matches = 1;
    } else {
        for (int e = 0; e < m_model->entryCount() && matches < 2; ++e) {
            if (m_model->codeAt(e).compare(typed, Qt::CaseInsensitive) == 0
                || m_model->nameAt(e).compare(typed, Qt::CaseInsensitive) == 0) {
                ++matches;
                found = m_model->codeAt(e);
            }
        }
    }
    bind(matches == 1 ? found : QString());
}

void LookupCombo::commitText()
{
    // While the popup is open, Return belongs to the completer, whose activation goes through
    // choose.
    if (m_completer->popup()->isVisible())
        return;
    resolve(text());
    // An empty text counts as matched with no code. A nonempty text left unbound is marked.
    const bool matched = !m_code.isEmpty() || text().trimmed().isEmpty();
    if (!m_code.isEmpty())
        setText(shownText(m_code));
    showMatched(matched);
}

void LookupCombo::keyPressEvent(QKeyEvent *event)
{
    // Down with the popup closed, or a plain F4, opens the list. It shows every entry while the
    // text is still the bound entry's name, and filters by the typed text otherwise.
    if ((event->key() == Qt::Key_Down && !m_completer->popup()->isVisible()) ||
        (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        m_model->setFilter(text() == shownText(m_code) ? QString() : text());
        m_completer->complete();
        return;
    }
    // With the popup closed, Escape reverts to the code held at focus-in, unless the text already
    // shows it. In that case the line edit handles the key.
    if (event->key() == Qt::Key_Escape && !m_completer->popup()->isVisible() && text() != shownText(m_before)) {
        setCode(m_before);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LookupCombo::focusInEvent(QFocusEvent *event)
{
    // Focus coming back from the completer popup leaves m_before alone, so Escape still reverts to
    // the code from before the popup opened.
    if (event->reason() != Qt::PopupFocusReason)
        m_before = m_code;
    QLineEdit::focusInEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent *event)
{
    // Focus moving into our own popup is not leaving the input.
    if (!m_completer->popup()->isVisible())
        commitText();
    QLineEdit::focusOutEvent(event);
}

// ---- CodeCombo -----------------------------------------------------------------------------

CodeCombo::CodeCombo(QWidget *parent) : QComboBox(parent)
{
    // Index 0 is the empty choice, and its data is an empty code.
    addItem(QString(), QString());
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        const QString c = code();
        // m_lastCode filters out index changes that keep the same code.
        if (c != m_lastCode) {
            m_lastCode = c;
            emit codeChanged(c);
        }
    });
}

void CodeCombo::setSource(RecordSet *rs, const QString &codeField, const QString &nameField)
{
    m_rs = rs;
    m_codeField = codeField;
    m_nameField = nameField;
    m_watch.watch(rs, this, [this] { reloadFromSource(); }, &QAbstractItemModel::modelReset, &RecordSet::posted,
                  &RecordSet::removed);
    reloadFromSource();
}

void CodeCombo::reloadFromSource()
{
    QList<QPair<QString, QString>> entries;
    if (m_rs) {
        const int c = m_rs->fieldIndex(m_codeField), n = m_rs->fieldIndex(m_nameField);
        // Without a code column the loop never runs, leaving only the empty item.
        for (int r = 0; c >= 0 && r < m_rs->recordCount(); ++r) {
            // The row currently being inserted is left out until it is posted.
            if (m_rs->state() == RecordSet::State::Insert && r == m_rs->currentRow())
                continue;
            entries << qMakePair(m_rs->value(r, c).toString(), n >= 0 ? m_rs->value(r, n).toString() : QString());
        }
    }
    setEntries(entries);
}

void CodeCombo::setEntries(const QList<QPair<QString, QString>> &codeNames)
{
    const QString keep = code();
    // With signals blocked, clear and the adds emit no currentIndexChanged. setCode then records
    // m_lastCode itself, so a reload never emits codeChanged.
    const QSignalBlocker block(this);
    clear();
    addItem(QString(), QString());
    for (const auto &e : codeNames)
        addItem(e.second, e.first);
    setCode(keep);
}

QString CodeCombo::code() const
{
    return currentData().toString();
}

void CodeCombo::setCode(const QString &code)
{
    int i = findData(code);
    if (i < 0) {
        // A code that is not among the entries is added as its own item showing the code, so the
        // current code survives a reload that dropped it.
        addItem(code, code);
        i = count() - 1;
    }
    setCurrentIndex(i);
    if (signalsBlocked())
        m_lastCode = code;
}
