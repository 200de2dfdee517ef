/*
 * Lists the tblColor codes in a one-column grid and paints a framed swatch in the colour the
 * current code stands for. Both a change of the record set's current row and a click on a grid row
 * call showCurrent. It reads ColorID, turns it into a colour with colorFromCode and puts that
 * colour into the swatch palette's Window role. shownColor reads the colour back from that same
 * role. Nothing here edits the table; the only button accepts the dialog.
 */
#include "ColorWindow.h"

#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/ColorCode.h"
#include "grid/DataGrid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmColor::TfrmColor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmColor"));
    setWindowTitle(QStringLiteral("颜色设置信息"));
    m_records = DataModule::instance().set(QStringLiteral("tblColor"));

    auto *layout = new QVBoxLayout(this);
    auto *gridLabel = new QLabel(QStringLiteral("颜色信息列表："), this);
    m_grid = new DataGrid(this);
    m_grid->setGroupingEnabled(false);
    m_grid->setRecordSet(m_records, {{QStringLiteral("ColorID"), QStringLiteral("颜色信息"), 160}});
    m_grid->view()->setAccessibleName(QStringLiteral("颜色信息列表"));
    gridLabel->setBuddy(m_grid->view());
    layout->addWidget(gridLabel);
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    auto *swatchLabel = new QLabel(QStringLiteral("颜色显示："), this);
    m_swatch = new QFrame(this);
    m_swatch->setFrameShape(QFrame::Box);
    m_swatch->setFixedSize(80, 24);
    m_swatch->setAutoFillBackground(true);
    m_swatch->setAccessibleName(QStringLiteral("颜色显示"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addWidget(swatchLabel);
    bottom->addWidget(m_swatch);
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_records, &RecordSet::currentRowChanged, this, &TfrmColor::showCurrent);
    connect(m_grid, &DataGrid::currentRowClicked, this, &TfrmColor::showCurrent);
    // A set with no current row is moved to its first row, so the swatch shows a colour as soon as
    // the dialog opens.
    if (m_records->currentRow() < 0)
        m_records->first();
    showCurrent();
    resize(300, 380);
}

QColor TfrmColor::shownColor() const
{
    return m_swatch->palette().color(QPalette::Window);
}

void TfrmColor::showCurrent()
{
    QPalette pal = m_swatch->palette();
    // With no current row, or with a null ColorID, the code stays null. The swatch then takes the
    // dialog's own window colour, and its accessible description is cleared so that no colour name
    // is announced.
    const QVariant code = m_records->currentRow() >= 0 ? m_records->value(QStringLiteral("ColorID")) : QVariant();
    // The code reaches colorFromCode as a 64-bit integer; the same conversion gives the swatch
    // icons that specFor attaches to colour inputs.
    const QColor colour = code.isNull() ? palette().color(QPalette::Window) : colorFromCode(code.toLongLong());
    pal.setColor(QPalette::Window, colour);
    m_swatch->setPalette(pal);
    m_swatch->setAccessibleDescription(code.isNull() ? QString() : colour.name());
}
