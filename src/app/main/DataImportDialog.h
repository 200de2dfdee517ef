#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QTableWidget;

// The two card-reader import windows. They let the user pick a data file and show its path;
// nothing is read or imported (the list stays empty).
class DataImportDialog : public QDialog
{
    Q_OBJECT
public:
    QString chosenPath() const;
    QString fileFilter() const { return m_filter; }
    // The file dialog; tests replace it.
    static void setFileChooser(std::function<QString(QWidget *, const QString &filter)> chooser);

protected:
    DataImportDialog(const QString &objectName, const QString &title, const QString &filter, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    void choose();
    QString m_filter;
    QLabel *m_path;
    QTableWidget *m_grid;
};

class TfrmDataIn : public DataImportDialog
{
    Q_OBJECT
public:
    explicit TfrmDataIn(QWidget *parent = nullptr);
};

class TfrmDataInHW : public DataImportDialog
{
    Q_OBJECT
public:
    explicit TfrmDataInHW(QWidget *parent = nullptr);
};
