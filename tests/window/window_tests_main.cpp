// Runs the window's test classes in one application under the offscreen platform.

#include <QApplication>

int runWindowConsoleTests(int argc, char** argv);
int runWindowProcessTests(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int failures = runWindowConsoleTests(argc, argv);
  failures += runWindowProcessTests(argc, argv);
  return failures == 0 ? 0 : 1;
}
