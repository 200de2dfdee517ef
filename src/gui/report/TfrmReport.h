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
class ReportPageView;

// The report preview "报表预览": pages with scroll bars, zoom, print, PDF export, help, close.
// Created fresh for every print command.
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

    void setZoomPercent(int percent); // one of the list's values
    int zoomPercent() const;
    int currentPage() const; // 1-based page at the top of the view

    ReportPageView *pageView() const { return m_view; }
    QComboBox *zoomBox() const { return m_zoom; }

public slots:
    void printReport();
    void exportPdf();
    void openHelp();

private:
    void updateStatus();

    PreparedReport m_report;
    QComboBox *m_zoom = nullptr;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_status = nullptr;
};
