#pragma once
#include <QDialog>

class DataGrid;
class QFrame;
class RecordSet;

// The colour list "颜色设置信息": shows which colour each tblColor code means. Read-only.
class TfrmColor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmColor(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QFrame *swatch() const { return m_swatch; }
    QColor shownColor() const;

private:
    void showCurrent();

    RecordSet *m_records = nullptr;
    DataGrid *m_grid = nullptr;
    QFrame *m_swatch = nullptr;
};
