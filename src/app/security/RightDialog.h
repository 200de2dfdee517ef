#pragma once
#include <QDialog>
#include <QHash>
#include <QMap>

class QCheckBox;
class QGridLayout;
class QWidget;
struct RightEntry;

// The rights editor ("权限分配") for one account: one check box per right code on five pages,
// flag boxes for the codes that carry flags, and "全部选择" per page. An administrator's rights
// are never changed by it.
class TfrmRight : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRight(const QString &userId, QWidget *parent = nullptr);

    QString userId() const { return m_userId; }
    QCheckBox *codeBox(const QString &code) const { return m_codeBoxes.value(code); }
    QCheckBox *flagBox(const QString &code, unsigned flag) const;
    QCheckBox *selectAllBox(int page) const { return m_selectAll.value(page); }
    // The ticked codes the editor would save, with their ticked flags.
    QMap<QString, unsigned> chosenRights() const;

private:
    QWidget *buildPage(int page, const QString &name);
    void addCodeRow(QGridLayout *grid, int row, const RightEntry &entry, const QList<unsigned> &flagColumns, int page);
    void load();
    void save();
    // After a refused save: the stored rights again, with the user's own changes on top.
    void reloadKeepingChanges();

    QString m_userId;
    QMap<QString, unsigned> m_asRead; // the rights as last read, what a save expects to replace
    QHash<QString, QCheckBox *> m_codeBoxes;
    QHash<QString, QHash<unsigned, QCheckBox *>> m_flagBoxes;
    QHash<int, QList<QCheckBox *>> m_pageBoxes; // what "全部选择" of a page reaches
    QHash<int, QCheckBox *> m_selectAll;
};
