/*
 * Puts the "今日" page in front of the start view that earlier features registered, by wrapping
 * their factory in a tab widget, and adds a started hook that gives the page its first reading and
 * starts its timer once the user is in.
 */
#include "TodayFeature.h"
#include "TodayView.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

#include <QTabWidget>

using namespace MainCommands;

void TodayFeature::registerWith(CommandTable &table)
{
    // The start view the features before this one made (the schedule grid) moves, unchanged,
    // onto the second page.
    const auto inner = table.windows().startView;
    table.windows().startView = [inner](Shell &shell, QWidget *parent) {
        auto *pages = new QTabWidget(parent);
        pages->setObjectName(QStringLiteral("StartPages"));
        pages->addTab(new TodayView(shell, pages), QStringLiteral("今日"));
        // With no earlier factory, or one that makes no widget, the tab widget holds only the "今日"
        // page.
        StartView content = inner ? inner(shell, pages) : StartView{};
        if (content.widget)
            pages->addTab(content.widget, QStringLiteral("日程安排"));
        pages->setCurrentIndex(0);
        // The wrapped view's load step is passed on unchanged, so the schedule grid still loads as
        // before.
        return StartView{pages, content.load};
    };
    table.windows().started << [](Shell &shell) {
        // The page is found by the object name its constructor sets; a start view without it is
        // skipped.
        if (TodayView *view = TodayView::of(shell))
            view->start();
    };
}
