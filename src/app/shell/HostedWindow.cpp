/*
 * Shared building blocks for windows shown in the main window's work area. HostedWindow wraps its
 * content in a panel named PnMain that fills it without margins. windowBanner makes a styled title
 * label. editorFrame puts a command bar beside a record navigator above a scrolling page.
 * ShowPanel and HidePanel move panels into the target's single grid cell and show or hide them
 * there.
 */
#include "HostedWindow.h"

#include "form/CommandBar.h"
#include "form/RecordNavigator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QLabel>
#include <QVBoxLayout>

HostedWindow::HostedWindow(QWidget *parent)
    : QWidget(parent)
    , m_panel(new QWidget(this))
{
    m_panel->setObjectName(QStringLiteral("PnMain"));
    auto *own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(m_panel);
}

QLabel *windowBanner(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Banner"));
    label->setStyleSheet(QStringLiteral("QLabel#Banner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                        "stop:0 #1f4e79, stop:1 #9dc3e6); color: white; font-size: 18px; "
                                        "font-weight: bold; padding: 8px 12px; }"));
    return label;
}

QVBoxLayout *editorFrame(QVBoxLayout *outer, CommandBar *bar, RecordNavigator *navigator)
{
    auto *top = new QHBoxLayout;
    top->addWidget(bar, 1);
    top->addWidget(navigator);
    outer->addLayout(top);
    // The scroll area is parented to the bar's parent, so the bar must already have a parent
    // widget. The returned layout belongs to the page inside the scroll area, and callers add
    // their fields to it.
    auto *scroll = new QScrollArea(bar->parentWidget());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    return new QVBoxLayout(page);
}

void ShowPanel(QWidget *panel, QWidget *target)
{
    if (!panel || !target)
        return;
    // All hosted panels share one cell of the work area; only the visible one takes space.
    auto *grid = qobject_cast<QGridLayout *>(target->layout());
    // The first panel shown on a target creates the grid; this assumes the target has no other
    // layout, since a second layout cannot be installed on it.
    if (!grid) {
        grid = new QGridLayout(target);
        grid->setContentsMargins(0, 0, 0, 0);
    }
    // Re-adding only a panel that is not yet in this grid keeps repeated shows from stacking
    // duplicate items in cell 0,0.
    if (panel->parentWidget() != target || grid->indexOf(panel) < 0) {
        panel->setParent(target);
        grid->addWidget(panel, 0, 0);
    }
    panel->move(0, 0);
    panel->show();
}

void HidePanel(QWidget *panel)
{
    if (panel)
        panel->hide();
}
