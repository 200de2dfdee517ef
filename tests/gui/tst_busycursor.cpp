/*
 * Checks the wait cursor that BusyCursor scopes and CommandRunner::guarded put on the application.
 * Nested scopes share one wait cursor that goes away only with the outermost scope. A modal dialog
 * opened during the work sees the normal cursor, and the wait cursor comes back after the dialog.
 * A guarded body shows the wait cursor while it runs and removes it even when it throws.
 */
#include "BusyCursor.h"
#include "CommandRunner.h"
#include "Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

namespace {

// Only the top of Qt's override-cursor stack is read, so a wait cursor with another cursor pushed
// above it counts as not shown.
bool waitCursorShown()
{
    const QCursor *c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

} // namespace

class TestBusyCursor : public QObject
{
    Q_OBJECT
private slots:
    void nestedScopesRestoreOnceAtTheEnd();
    void modalWindowGetsTheNormalCursor();
    void commandShowsItAndErrorsEndIt();
};

void TestBusyCursor::nestedScopesRestoreOnceAtTheEnd()
{
    QVERIFY(!waitCursorShown());
    {
        const BusyCursor outer;
        QVERIFY(waitCursorShown());
        {
            const BusyCursor inner;
            QVERIFY(waitCursorShown());
        }
        QVERIFY(waitCursorShown());
    }
    QVERIFY(!waitCursorShown());
    QVERIFY(!QApplication::overrideCursor()); // nothing left on the cursor stack
}

void TestBusyCursor::modalWindowGetsTheNormalCursor()
{
    const BusyCursor busy;
    bool duringDialog = true;
    QDialog dialog;
    // A zero-delay timer fires inside the event loop that exec() starts, so the check runs while
    // the dialog is modal; reject() then lets exec() return.
    QTimer::singleShot(0, &dialog, [&] {
        duringDialog = waitCursorShown();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(!duringDialog);
    QVERIFY(waitCursorShown()); // back to work after the dialog
}

void TestBusyCursor::commandShowsItAndErrorsEndIt()
{
    bool during = false;
    QVERIFY(CommandRunner::guarded(nullptr, [&] { during = waitCursorShown(); }));
    QVERIFY(during);
    QVERIFY(!waitCursorShown());

    // A body that fails still gives the cursor back (the error message goes to the test handler).
    Prompter::setHandler([](const Prompter::Message &) { return QMessageBox::Ok; });
    QVERIFY(!CommandRunner::guarded(nullptr, [] { throw std::runtime_error("boom"); }));
    Prompter::setHandler({});
    QVERIFY(!waitCursorShown());
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestBusyCursor)
#include "tst_busycursor.moc"
