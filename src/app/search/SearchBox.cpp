/*
 * Implements the search box and its floating result list. Each edit restarts a single-shot
 * debounce timer; when it fires, searchNow builds a query for the kinds whose rights the user
 * holds, filtered by the list-row owner rule. It then fills up to 500 index rows and shows the
 * hits, grouped under bold headers that cannot be selected. A zero-interval timer started after
 * construction fills the index 1000 rows per tick in the background. The line edit's keys go
 * through eventFilter, which forces any pending search before moving through or opening results.
 */
#include "SearchBox.h"

#include "db/DbError.h"
#include "security/CurrentRights.h"
#include "security/OwnerFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Only hit rows carry these two roles; the header and message rows carry neither, and openItem
// rejects them by their flags.
constexpr int kKindRole = Qt::UserRole;
constexpr int kCodeRole = Qt::UserRole + 1;
// Rows a keystroke may fill before it searches; the rest is done in the background, so a
// database that has just been brought up to date does not hold up the first keystrokes.
constexpr int kCatchUpPerSearch = 500;
// Rows filled per background tick; a tick that fills fewer stops the timer.
constexpr int kCatchUpPerTick = 1000;

// The name, or the code when there is no name, then the code, then any non-empty phone, e-mail and
// address. A hit with code A7, no name and a phone gives "A7  A7  <phone>".
QString hitText(const SearchIndex::Hit &h)
{
    QStringList parts{h.name.isEmpty() ? h.code : h.name, h.code};
    for (const QString &more : {h.phone, h.email, h.address})
        if (!more.isEmpty())
            parts << more;
    return parts.join(QStringLiteral("  "));
}

// A null item or one with only ItemIsEnabled (headers and messages) counts as not selectable.
bool selectable(const QListWidgetItem *item) { return item && (item->flags() & Qt::ItemIsSelectable); }

} // namespace

// The result list is parented to popupParent, not to this box, so it can float over the window's
// other widgets.
SearchBox::SearchBox(QWidget *popupParent, Opener opener, QWidget *parent)
    : QWidget(parent), m_popupParent(popupParent), m_opener(std::move(opener)), m_input(new QLineEdit(this)),
      m_results(new QListWidget(popupParent)), m_debounce(new QTimer(this)), m_catchUp(new QTimer(this))
{
    setObjectName(QStringLiteral("SearchBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_input->setObjectName(QStringLiteral("edSearch"));
    m_input->setPlaceholderText(placeholder());
    m_input->setAccessibleName(QStringLiteral("查找"));
    // No clear button: the top row's buttons are the commands' own (Ctrl+F selects the text).
    m_input->setMinimumWidth(220);
    m_input->setMaxLength(100);
    // Lets eventFilter see the input's keys before the line edit handles them.
    m_input->installEventFilter(this);
    layout->addWidget(m_input);

    // A child of the window, not a window of its own: it never takes the focus from the box.
    m_results->setObjectName(QStringLiteral("lstSearchResults"));
    m_results->setAccessibleName(QStringLiteral("查找结果"));
    // With no focus policy, clicks on the list leave the typing focus in the box.
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setFrameShape(QFrame::Box);
    m_results->hide();
    connect(m_results, &QListWidget::itemClicked, this, &SearchBox::openItem);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs());
    connect(m_debounce, &QTimer::timeout, this, &SearchBox::searchNow);
    // textEdited fires only for the user's own edits, so a programmatic setText never starts a
    // search; textChanged covers both kinds of change and hides the list when the text is blank.
    connect(m_input, &QLineEdit::textEdited, this, [this] { m_debounce->start(); });
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.trimmed().isEmpty()) {
            m_debounce->stop();
            hidePopup();
        }
    });

    m_catchUp->setInterval(0);
    connect(m_catchUp, &QTimer::timeout, this, &SearchBox::catchUpQuietly);
    // Deferred with a zero-time single shot, so the catch-up begins only once the event loop is
    // running.
    QTimer::singleShot(0, this, [this] { m_catchUp->start(); });
}

QString SearchBox::placeholder() { return QStringLiteral("查找客户、联系人、业务、业务员 (Ctrl+F)"); }
QString SearchBox::nothingFound() { return QStringLiteral("没有找到符合条件的记录"); }

void SearchBox::focusInput()
{
    m_input->setFocus(Qt::ShortcutFocusReason);
    m_input->selectAll();
}

void SearchBox::catchUpQuietly()
{
    try {
        // A return below the per-tick amount stops the timer.
        if (SearchIndex::catchUp(kCatchUpPerTick) < kCatchUpPerTick)
            m_catchUp->stop();
    } catch (const DbError &) {
        m_catchUp->stop(); // tried again before the next search
    }
}

void SearchBox::searchNow()
{
    // Stopping the debounce keeps a search forced by a key from running again when the pause would
    // have ended.
    m_debounce->stop();
    const QString text = m_input->text().trimmed();
    if (text.isEmpty()) {
        hidePopup();
        return;
    }
    SearchIndex::Query q;
    q.text = text;
    q.kinds.clear();
    const CurrentRights &rights = CurrentRights::instance();
    // Only the kinds whose right the user holds are searched.
    for (const SearchIndex::Kind k : SearchIndex::allKinds())
        if (rights.holds(SearchIndex::kindRight(k)))
            q.kinds << k;
    q.owner = ListRowOwnerFilter();
    try {
        // A bounded catch-up, so the first keystroke after an update does not wait for the whole
        // index.
        SearchIndex::catchUp(kCatchUpPerSearch);
        showResults(SearchIndex::search(q));
    } catch (const DbError &) {
        // While typing no message box: the list says it, and the next keystroke tries again.
        showResults({}, QStringLiteral("查找失败：数据库暂时无法访问，请稍后再试。"));
    }
}

// A header is added whenever the kind changes from the previous hit, so a kind that came back
// later in the list would get a second header. The first hit becomes current; an empty result
// gives a single row holding either the failure text or nothingFound.
void SearchBox::showResults(const QList<SearchIndex::Hit> &hits, const QString &failure)
{
    m_results->clear();
    bool first = true;
    int lastKind = -1;
    for (const SearchIndex::Hit &h : hits) {
        if (int(h.kind) != lastKind) {
            lastKind = int(h.kind);
            auto *header = new QListWidgetItem(SearchIndex::kindCaption(h.kind), m_results);
            header->setFlags(Qt::ItemIsEnabled);
            QFont f = header->font();
            f.setBold(true);
            header->setFont(f);
            header->setBackground(QColor(0xe8, 0xee, 0xf6));
        }
        auto *item = new QListWidgetItem(QStringLiteral("    ") + hitText(h), m_results);
        item->setData(kKindRole, int(h.kind));
        item->setData(kCodeRole, h.code);
        item->setToolTip(hitText(h));
        if (first) {
            m_results->setCurrentItem(item);
            first = false;
        }
    }
    if (hits.isEmpty()) {
        auto *none = new QListWidgetItem(failure.isEmpty() ? nothingFound() : failure, m_results);
        none->setFlags(Qt::ItemIsEnabled);
    }
    placePopup();
}

void SearchBox::placePopup()
{
    // Computes the popup's position and size. An input 200 wide gives a width of 460. In a
    // 600-wide window with x at 300, 760 > 600, so x becomes 140. Five rows of 20 with a frame of
    // 1 give a height of 100 + 2 + 4 = 106, capped at 420.
    const QPoint below = m_input->mapTo(m_popupParent, QPoint(0, m_input->height()));
    const int width = qMax(m_input->width(), 460);
    const int rowHeight = qMax(m_results->sizeHintForRow(0), 18);
    const int height = qMin(rowHeight * m_results->count() + 2 * m_results->frameWidth() + 4, 420);
    int x = below.x();
    if (x + width > m_popupParent->width())
        x = qMax(0, m_popupParent->width() - width);
    m_results->setGeometry(x, below.y(), width, height);
    m_results->show();
    m_results->raise();
}

void SearchBox::hidePopup() { m_results->hide(); }

// Moves with wrap-around and skips headers. With no current row it starts at the end for Down, so
// the first step lands on row 0. With header, A, B and A current, Up passes the header and lands
// on B. If no row is selectable, the selection does not change.
void SearchBox::moveSelection(int step)
{
    const int n = m_results->count();
    int row = m_results->currentRow();
    if (row < 0)
        row = step > 0 ? n - 1 : 0;
    for (int i = 0; i < n; ++i) {
        row = (row + step + n) % n;
        if (selectable(m_results->item(row))) {
            m_results->setCurrentRow(row);
            m_results->scrollToItem(m_results->item(row));
            return;
        }
    }
}

void SearchBox::openItem(QListWidgetItem *item)
{
    if (!selectable(item))
        return;
    const auto kind = SearchIndex::Kind(item->data(kKindRole).toInt());
    const QString code = item->data(kCodeRole).toString();
    // The list is hidden before the opener runs, so it is gone when the opened windows appear.
    hidePopup();
    if (m_opener)
        m_opener(kind, code);
}

// Arrows and Enter are consumed so the line edit never sees them. Esc is consumed only while the
// list is showing; otherwise it passes on. FocusOut hides the list without consuming the event.
bool SearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
                // Fresh results start on their first hit; only then does the key move.
                if (m_debounce->isActive() || m_results->isHidden())
                    searchNow();
                else
                    moveSelection(key->key() == Qt::Key_Down ? 1 : -1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (m_debounce->isActive() || m_results->isHidden())
                    searchNow();
                // A forced search shows the list unless the text was blank. The current item may
                // be the message row, which openItem ignores.
                if (!m_results->isHidden())
                    openItem(m_results->currentItem());
                return true;
            case Qt::Key_Escape:
                if (!m_results->isHidden()) {
                    hidePopup();
                    return true;
                }
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            hidePopup();
        }
    }
    return QWidget::eventFilter(watched, event);
}
