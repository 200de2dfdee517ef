#pragma once
#include <QStackedWidget>

// A list panel and its editor panel in one place; one is shown at a time.
class ListEditorSwitch : public QStackedWidget
{
    Q_OBJECT
public:
    ListEditorSwitch(QWidget *list, QWidget *editor, QWidget *parent = nullptr);
    QWidget *list() const { return m_list; }
    QWidget *editor() const { return m_editor; }
    bool isEditorShown() const { return currentWidget() == m_editor; }

public slots:
    void showList();
    void showEditor();

signals:
    void switched(bool editorShown);

private:
    QWidget *m_list;
    QWidget *m_editor;
};
