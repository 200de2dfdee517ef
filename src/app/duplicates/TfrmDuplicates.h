#pragma once
#include "duplicates/DuplicateIndex.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// "重复客户": the groups of customers that share a normalised name or number, over every
// customer the user may see (owner rule), and the merge of two of them.
class TfrmDuplicates : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDuplicates(QWidget *parent = nullptr);

    // Shows the window modally; the caller has written the opening log line.
    static void open(QWidget *parent);

    static QString logText(const QString &command); // "客户业务管理-重复客户-" + command

    void reload();
    const QList<DuplicateGroup> &groups() const { return m_groups; }
    QTreeWidget *tree() const { return m_tree; }
    QPushButton *mergeButton() const { return m_merge; }

    // "合并" for two chosen customers, after its log line: the refusal, the question (OK/Cancel,
    // Cancel by default), the merge and the list read again. True when merged.
    bool mergeCustomers(const QString &keep, const QString &remove);

private:
    QStringList selectedCodes() const;
    void mergeSelected();
    void openSelected();

    QList<DuplicateGroup> m_groups;
    QTreeWidget *m_tree;
    QLabel *m_summary;
    QPushButton *m_merge;
};
