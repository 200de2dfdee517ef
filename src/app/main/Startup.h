#pragma once
class QApplication;

// The program's start-up sequence and message loop; returns the process exit code.
namespace Startup {
int run(QApplication &app);
}
