/*
 * Builds a modal dialog that lets the user pick one data file and shows its path in a label, with
 * an empty list below and a close button that rejects the dialog. choose() asks a replaceable file
 * chooser, a process-wide function set through setFileChooser, or the platform open-file dialog
 * when none is set. It passes only the description part of the stored filter. Every showing clears
 * the path, so chosenPath() reports only a file picked during the current showing. The two
 * subclasses differ only in object name, title and filter.
 */
#include "DataImportDialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// One function object shared by every import dialog in the process. It is a function-local static,
// so setFileChooser works before any dialog exists; empty means the platform dialog is used.
std::function<QString(QWidget *, const QString &)> &chooser()
{
    static std::function<QString(QWidget *, const QString &)> c;
    return c;
}
}

void DataImportDialog::setFileChooser(std::function<QString(QWidget *, const QString &)> c) { chooser() = std::move(c); }

DataImportDialog::DataImportDialog(const QString &objectName, const QString &title, const QString &filter, QWidget *parent)
    : QDialog(parent)
    , m_filter(filter)
    , m_path(new QLabel(this))
    , m_grid(new QTableWidget(0, 0, this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    m_path->setObjectName(QStringLiteral("lblPath"));
    m_path->setFrameShape(QFrame::StyledPanel);
    m_path->setMinimumWidth(360);
    m_path->setAccessibleName(QStringLiteral("数据文件"));

    auto *choose = new QPushButton(QStringLiteral("请选择数据文件目录"), this);
    choose->setObjectName(QStringLiteral("btnChoose"));
    connect(choose, &QPushButton::clicked, this, &DataImportDialog::choose);

    auto *listLabel = new QLabel(QStringLiteral("数据列表："), this);
    listLabel->setBuddy(m_grid);
    m_grid->setObjectName(QStringLiteral("gridData"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_path, 1);
    top->addWidget(choose);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(listLabel);
    l->addWidget(m_grid, 1);
    l->addLayout(bottom);
    resize(560, 400);
}

QString DataImportDialog::chosenPath() const { return m_path->text(); }

void DataImportDialog::showEvent(QShowEvent *event)
{
    // Cleared before each showing, so a reopened dialog never reports a path picked in an earlier
    // one.
    m_path->clear();
    QDialog::showEvent(event);
}

void DataImportDialog::choose()
{
    // The filters are written "description|pattern"; the dialog wants "description".
    const QString qtFilter = m_filter.section(QLatin1Char('|'), 0, 0);
    // Section 0 keeps everything before the first '|', so "…(*.dbf)|*.dbf" becomes "…(*.dbf)", and
    // the Qt dialog filters by the pattern in brackets.
    const QString path = chooser() ? chooser()(this, qtFilter)
                                   : QFileDialog::getOpenFileName(this, QStringLiteral("请选择数据文件目录"), QString(), qtFilter);
    // A cancelled choice returns an empty string and keeps whatever path the label already showed.
    if (!path.isEmpty())
        m_path->setText(path);
}

TfrmDataIn::TfrmDataIn(QWidget *parent)
    : DataImportDialog(QStringLiteral("frmDataIn"), QStringLiteral("掌握快名通数据导入"),
                       QStringLiteral("dBase III 文件(*.dbf)|*.dbf"), parent)
{
}

TfrmDataInHW::TfrmDataInHW(QWidget *parent)
    : DataImportDialog(QStringLiteral("frmDataInHW"), QStringLiteral("汉王名片通数据导入"),
                       QStringLiteral("Microsoft Excel 文件(*.xls)|*.xls"), parent)
{
}
