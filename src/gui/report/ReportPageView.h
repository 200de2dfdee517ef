#pragma once
#include "PreparedReport.h"

#include <QWidget>

// The pages of a prepared report one below the other at a zoom. Only the pages in view are
// painted, so a report of hundreds of pages costs no memory for page images.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setReport(const PreparedReport *report); // not owned
    void setZoom(double zoom);                    // 1.0 = real size on the screen
    double zoom() const { return m_zoom; }

    double pxPerMm() const;
    QSize pageSizePx() const;
    int pageTop(int page) const; // 0-based page -> y of its top edge
    int pageAt(int y) const;     // 0-based page under y (nearest)
    // The zoom at which a page's width (wholePage: the whole page) fits into an area of the
    // screen, margins around the page included.
    double zoomToFit(const QSize &area, bool wholePage) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSize();

    const PreparedReport *m_report = nullptr;
    double m_zoom = 1.0;
};
