// Runs the window's test classes in one application under the offscreen platform: all of them,
// or, with the name of one class first, that class alone with the rest of the arguments. The
// build lists and runs each test function on its own that way: `window_tests -classes` names
// the classes, `window_tests WindowConsoleTest -functions` lists a class's functions, and
// `window_tests WindowConsoleTest statusWordFollowsTheRun` runs one.

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <vector>

int runWindowConsoleTests(int argc, char** argv);
int runWindowProcessTests(int argc, char** argv);
int runDisplayCheckTests(int argc, char** argv);
int runFrameWindowTests(int argc, char** argv);
int runCurvesPaneTests(int argc, char** argv);
int runFileConversionsTests(int argc, char** argv);

namespace {

struct TestClass {
  const char* name;
  int (*run)(int argc, char** argv);
};

constexpr TestClass kTestClasses[] = {
    {"WindowConsoleTest", runWindowConsoleTests}, {"WindowProcessTest", runWindowProcessTests},
    {"DisplayCheckTest", runDisplayCheckTests},   {"FrameWindowTest", runFrameWindowTests},
    {"CurvesPaneTest", runCurvesPaneTests},       {"FileConversionsTest", runFileConversionsTests},
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The data folder remembered by a test lands in a test settings file, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  if (argc == 2 && std::strcmp(argv[1], "-classes") == 0) {
    for (const TestClass& test : kTestClasses) std::printf("%s\n", test.name);
    return 0;
  }
  if (argc > 1) {
    for (const TestClass& test : kTestClasses) {
      if (std::strcmp(argv[1], test.name) != 0) continue;
      std::vector<char*> arguments{argv[0]};
      arguments.insert(arguments.end(), argv + 2, argv + argc);
      arguments.push_back(nullptr);
      return test.run(static_cast<int>(arguments.size() - 1), arguments.data()) == 0 ? 0 : 1;
    }
  }
  int failures = 0;
  for (const TestClass& test : kTestClasses) failures += test.run(argc, argv);
  return failures == 0 ? 0 : 1;
}
