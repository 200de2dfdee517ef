#pragma once
#include "search/SearchIndex.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

// The search box of the main window's top row: customers, contacts, operations and salespeople
// by code, name, pinyin, phone, e-mail and address. Results appear while typing (after a short
// pause), grouped by kind, in a list under the box that the keyboard drives from the box itself
// (Up/Down, Enter opens, Esc closes); the focus never leaves the box for the list.
class SearchBox : public QWidget
{
    Q_OBJECT
public:
    using Opener = std::function<void(SearchIndex::Kind, const QString &code)>;

    // popupParent: the window the result list floats in (the main window).
    SearchBox(QWidget *popupParent, Opener opener, QWidget *parent = nullptr);

    QLineEdit *input() const { return m_input; }
    QListWidget *results() const { return m_results; }
    // Runs the pending search now instead of after the typing pause.
    void searchNow();
    void focusInput();

    static int debounceMs() { return 150; }
    static QString placeholder(); // "查找客户、联系人、业务、业务员 (Ctrl+F)"
    static QString nothingFound(); // "没有找到符合条件的记录"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showResults(const QList<SearchIndex::Hit> &hits, const QString &failure = QString());
    void placePopup();
    void hidePopup();
    void moveSelection(int step);
    void openItem(QListWidgetItem *item);
    void catchUpQuietly();

    QWidget *m_popupParent;
    Opener m_opener;
    QLineEdit *m_input;
    QListWidget *m_results;
    QTimer *m_debounce;
    QTimer *m_catchUp;
};
