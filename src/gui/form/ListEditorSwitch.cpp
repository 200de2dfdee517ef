/*
 * Stacks a list panel and its editor panel, starting on the list; showList and showEditor change
 * the page and emit switched.
 */
#include "ListEditorSwitch.h"

ListEditorSwitch::ListEditorSwitch(QWidget *list, QWidget *editor, QWidget *parent)
    : QStackedWidget(parent), m_list(list), m_editor(editor)
{
    addWidget(list);
    addWidget(editor);
    setCurrentWidget(list);
}

void ListEditorSwitch::showList()
{
    setCurrentWidget(m_list);
    emit switched(false);
}

void ListEditorSwitch::showEditor()
{
    setCurrentWidget(m_editor);
    emit switched(true);
}
