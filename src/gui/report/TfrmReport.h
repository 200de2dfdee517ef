#pragma once
#include "PreparedReport.h"

#include <QDialog>
#include <QUrl>
#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;
class ReportPageView;

// The report preview "报表预览": pages with scroll bars, zoom, print, PDF export, help, close.
// Created fresh for every print command. Beside the zoom list: first, previous, next and last
// page (also PgUp, PgDn, Home, End), a page box that follows the scrolling and jumps when a
// number is typed, and zoom to the page's width or to the whole page (kept when the window
// is resized, until a zoom of the list is chosen).
class TfrmReport : public QDialog
{
    Q_OBJECT
public:
    // Hooks for tests and scripted runs; empty functions restore the real dialogs.
    // Print dialog: returns false when cancelled; pageText receives the typed page choice.
    using PrintDialogRunner = std::function<bool(QWidget *parent, QPrinter *printer, QString *pageText)>;
    using FileChooser = std::function<QString(QWidget *parent)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;
    using ShowHook = std::function<void(TfrmReport *preview)>; // replaces the modal loop

    static void setPrintDialogRunner(PrintDialogRunner runner);
    static void setFileChooser(FileChooser chooser);
    static void setUrlOpener(UrlOpener opener);
    static void setShowHook(ShowHook hook);

    explicit TfrmReport(QWidget *parent = nullptr);

    void setReport(const PreparedReport &report);
    const PreparedReport &report() const { return m_report; }

    // Maximised and modal (or the show hook, when one is set).
    void showModal();

    enum class Fit { None, Width, Page };

    void setZoomPercent(int percent); // one of the list's values
    int zoomPercent() const;          // the zoom shown, rounded (also a fitted one)
    int currentPage() const;          // 1-based: the page gone to, or at the top after scrolling
    void goToPage(int page);          // 1-based, clamped to the report's pages
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }

    ReportPageView *pageView() const { return m_view; }
    QComboBox *zoomBox() const { return m_zoom; }
    QSpinBox *pageBox() const { return m_pageBox; }
    QScrollArea *scrollArea() const { return m_scroll; }

public slots:
    void printReport();
    void exportPdf();
    void openHelp();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateStatus();
    void applyZoom(double zoom);
    void scrollToPage(int page);

    PreparedReport m_report;
    QComboBox *m_zoom = nullptr;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_status = nullptr;
    QSpinBox *m_pageBox = nullptr;
    Fit m_fit = Fit::None;
    int m_page = 1;
    bool m_scrolling = false; // the view is being moved to m_page
};
