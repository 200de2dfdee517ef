#pragma once
#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>

class QHBoxLayout;
class QLabel;

// The strip above a grid that holds its grouping levels as chips, outermost on the left.
// Column headers are dropped here to group by them; a chip dragged out of the strip, or its
// context command "取消分组", removes its level. The strip only reports; the grid decides.
class GroupPanel : public QFrame
{
    Q_OBJECT
public:
    static QString mimeType(); // payload: the field name as UTF-8

    explicit GroupPanel(QWidget *parent = nullptr);
    // (field, caption) per level.
    void setLevels(const QList<QPair<QString, QString>> &levels);
    QStringList fields() const;
    QString hintText() const;

signals:
    void dropped(const QString &field, int level); // group by field at this level (moves a chip)
    void removeRequested(const QString &field);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int levelAt(int x) const;

    QHBoxLayout *m_layout = nullptr;
    QLabel *m_hint = nullptr;
    QList<QWidget *> m_chips;
};
