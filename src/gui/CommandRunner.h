#pragma once
#include <QString>
#include <functional>

class QWidget;

// The one way a command runs: its log line first, then its body. A database error stops the
// command and is shown as the program's general error message. Returns false when it failed.
namespace CommandRunner {

bool run(QWidget *parent, const QString &logText, const std::function<void()> &body);
// A command gated by a right: after its log line the rights are read again if they changed on
// any workstation, and a command `allowed` no longer permits is refused with a message (its log
// line stays, as with every refusal). False when refused or failed.
bool run(QWidget *parent, const QString &logText, const std::function<bool()> &allowed,
         const std::function<void()> &body);
// For bodies without a log line of their own (the close-question save paths).
bool guarded(QWidget *parent, const std::function<void()> &body);

} // namespace CommandRunner
