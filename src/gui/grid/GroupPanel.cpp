/*
 * Shows the grouping levels as draggable chips in a horizontal strip, with arrows between them,
 * and turns drops and chip drags into signals. A drag payload under mimeType() carries a field
 * name. Dropping it on the strip emits dropped with a level worked out from the drop's x position.
 * A chip dragged somewhere that ignores it, or its context action, emits removeRequested.
 * setLevels rebuilds every chip from scratch, and fields and levelAt read them back through each
 * chip's "field" property, which the arrows lack.
 */
#include "GroupPanel.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace {

// One grouping level. Dragging it out of the strip (dropped anywhere that does not take it)
// asks for its removal.
class GroupChip : public QLabel
{
public:
    GroupChip(const QString &field, const QString &caption, GroupPanel *panel)
        : QLabel(caption, panel), m_field(field), m_panel(panel)
    {
        setObjectName(QStringLiteral("groupChip_") + field);
        // This property is how fields() and levelAt tell chips from arrows, since both sit in
        // m_chips.
        setProperty("field", field);
        setStyleSheet(QStringLiteral("QLabel { border: 1px solid #8497b0; border-radius: 3px; background: #e8eef7;"
                                     " padding: 2px 8px; color: #1f2d3d; }"));
        setCursor(Qt::OpenHandCursor);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *ungroup = new QAction(GroupPanel::tr("取消分组"), this);
        ungroup->setObjectName(QStringLiteral("ungroupAction"));
        // The lambda captures panel and field by value and uses panel as the connection context,
        // so the signal is emitted from the panel even though the chip triggers it.
        connect(ungroup, &QAction::triggered, panel, [panel, field] { emit panel->removeRequested(field); });
        addAction(ungroup);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_pressPos = e->position().toPoint();
        QLabel::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // A drag starts only while the left button is held and the pointer has moved at least the
        // platform drag distance from the press point.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *mime = new QMimeData;
        mime->setData(GroupPanel::mimeType(), m_field.toUtf8());
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(grab());
        drag->setHotSpot(m_pressPos);
        // Copies of the field and a guarded panel pointer are taken before exec. Its nested event
        // loop can run setLevels, which deletes this chip, so only the copies are touched
        // afterwards.
        const QString field = m_field;
        QPointer<GroupPanel> panel = m_panel;
        // IgnoreAction means no target accepted the drop. A drop back on the strip is accepted in
        // dropEvent, so it moves the level instead of removing it.
        if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && panel)
            emit panel->removeRequested(field); // dropped outside the strip
    }

private:
    QString m_field;
    GroupPanel *m_panel;
    QPoint m_pressPos;
};

} // namespace

QString GroupPanel::mimeType()
{
    return QStringLiteral("application/x-qxr-grid-field");
}

GroupPanel::GroupPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("groupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf8));
    setPalette(pal);
    setMinimumHeight(34);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(6);
    m_hint = new QLabel(tr("拖动列标题到此处进行分组"), this);
    m_hint->setObjectName(QStringLiteral("groupHint"));
    m_hint->setStyleSheet(QStringLiteral("color: #7a8699;"));
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
}

QString GroupPanel::hintText() const
{
    // The hint is empty once levels exist, because setLevels hides it then. isVisibleTo checks the
    // hint relative to the panel, not whether the panel itself is on screen.
    return m_hint->isVisibleTo(const_cast<GroupPanel *>(this)) ? m_hint->text() : QString();
}

void GroupPanel::setLevels(const QList<QPair<QString, QString>> &levels)
{
    // Arrows and chips both live in m_chips, so deleting them all also takes them out of the
    // layout before the new ones go in.
    qDeleteAll(m_chips);
    m_chips.clear();
    int at = 0;
    for (const auto &l : levels) {
        // Widgets are inserted at index at, ahead of the hint and the stretch that stay at the
        // end. Two levels give chip, arrow, chip, hint, stretch.
        if (at > 0) {
            auto *arrow = new QLabel(QStringLiteral("›"), this);
            arrow->setStyleSheet(QStringLiteral("color: #7a8699;"));
            m_layout->insertWidget(at++, arrow);
            arrow->show();
            m_chips << arrow;
        }
        auto *chip = new GroupChip(l.first, l.second, this);
        m_layout->insertWidget(at++, chip);
        chip->show();
        m_chips << chip;
    }
    m_hint->setVisible(levels.isEmpty());
}

QStringList GroupPanel::fields() const
{
    QStringList list;
    for (QWidget *w : m_chips)
        if (w->property("field").isValid())
            list << w->property("field").toString();
    return list;
}

// Counts the chips whose centre lies left of x. With chips centred at 50 and 150, x 100 gives
// level 1 and x 200 gives level 2, the end.
int GroupPanel::levelAt(int x) const
{
    int level = 0;
    for (QWidget *w : m_chips) {
        if (!w->property("field").isValid())
            continue;
        if (x < w->geometry().center().x())
            return level;
        ++level;
    }
    return level;
}

void GroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
}

void GroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(mimeType()))
        return;
    const QString field = QString::fromUtf8(event->mimeData()->data(mimeType()));
    int level = levelAt(event->position().toPoint().x());
    // Moving a chip to the right: its own old place no longer counts.
    const int old = fields().indexOf(field);
    if (old >= 0 && old < level)
        --level;
    event->acceptProposedAction();
    emit dropped(field, level);
}
