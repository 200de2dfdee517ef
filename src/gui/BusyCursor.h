#pragma once

class QWidget;

// The wait cursor for the life of a scope: a command that reads or writes the database blocks
// the window, and the user must see that it works. A modal window the command opens (a dialog,
// a question) gets the normal cursor back while it is shown, since it waits for the user.
// Scopes nest; the cursor returns when the outermost one ends.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    static bool isShown(); // the wait cursor is on the screen now
};
