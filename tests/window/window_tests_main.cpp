// Runs the window's test classes in one application under the offscreen platform.

#include <QApplication>
#include <QStandardPaths>

int runWindowConsoleTests(int argc, char** argv);
int runWindowProcessTests(int argc, char** argv);
int runDisplayCheckTests(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The data folder remembered by a test lands in a test settings file, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  int failures = runWindowConsoleTests(argc, argv);
  failures += runWindowProcessTests(argc, argv);
  failures += runDisplayCheckTests(argc, argv);
  return failures == 0 ? 0 : 1;
}
