#pragma once
#include <QWidget>

// A long-lived window whose content panel (PnMain) is shown inside the main window's work area
// instead of in a window of its own. Derived windows build their content inside contentPanel().
class HostedWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HostedWindow(QWidget *parent = nullptr);
    QWidget *contentPanel() const { return m_panel; }

signals:
    // The window's "关闭": the host shows the schedule list in its place.
    void closeRequested();

private:
    QWidget *m_panel;
};

// The title strip at the top of a hosted list or editor.
class QLabel;
QLabel *windowBanner(const QString &text, QWidget *parent);

// The frame of a hosted editor below its banner: the command bar with the record navigator at its
// right, then a scrolling page for the inputs and tabs. Returns the page's layout.
class CommandBar;
class QVBoxLayout;
class RecordNavigator;
QVBoxLayout *editorFrame(QVBoxLayout *outer, CommandBar *bar, RecordNavigator *navigator);

// Moves the panel into the target (the work area), fills it and makes it visible.
void ShowPanel(QWidget *panel, QWidget *target);
// Hides the panel; it stays a child of the work area.
void HidePanel(QWidget *panel);
