/*
 * Checks the question asked at the end of a run, from its parts to the whole exchange. The first
 * tests pin the bytes of the two text sets, the way the exit code is put between their halves, and
 * the choice of set by the console. The last one asks the question on a FakeConsole, where it must
 * end in a ConsoleClosed exception and not return.
 */
#include "recordio/end_of_run_question.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "support/fake_console.h"

namespace ari2xls {
namespace {

using testing::ConsoleClosed;
using testing::FakeConsole;

// The bytes written out one by one, so that a slip in an escape sequence of the source shows.
std::string bytes(std::initializer_list<unsigned char> list) {
  // The length comes from the list, so a zero byte would not cut the string short.
  return std::string(list.begin(), list.end());
}

TEST(EndOfRunQuestionTest, TextSetsHoldTheirExactBytes) {
  const ConsoleTextSet& en = englishTextSet();
  EXPECT_EQ(en.running, "Running");
  EXPECT_EQ(en.paused, "Paused");
  EXPECT_EQ(en.finished, "Finished");
  // The blank at the end matters: the exit code is appended directly after it.
  EXPECT_EQ(en.questionFirst, "Program Terminated with exit code ");
  EXPECT_EQ(en.questionSecond, "Exit Window?");

  const ConsoleTextSet& ja = japaneseTextSet();
  EXPECT_EQ(ja.running, bytes({0x8e, 0xc0, 0x8d, 0x73, 0x92, 0x86}));
  EXPECT_EQ(ja.paused, bytes({0x88, 0xea, 0x8e, 0x9e, 0x92, 0xe2, 0x8e, 0x7e, 0x92, 0x86}));
  EXPECT_EQ(ja.finished, bytes({0x8f, 0x49, 0x97, 0xb9}));
  EXPECT_EQ(ja.questionFirst,
            bytes({0xcc, 0xdf, 0xdb, 0xb8, 0xde, 0xd7, 0xd1, 0x82, 0xcd, 0x8f, 0x49, 0x97,
                   0xb9, 0x82, 0xb5, 0x82, 0xdc, 0x82, 0xb5, 0x82, 0xbd, 0x2e, 0x20, 0x8f,
                   0x49, 0x97, 0xb9, 0xba, 0xb0, 0xc4, 0xde, 0x20, 0x3d, 0x20}));
  EXPECT_EQ(ja.questionSecond,
            bytes({0x4d, 0x61, 0x72, 0x6c, 0x6f, 0x77, 0x20, 0x82, 0xf0, 0x8f, 0x49,
                   0x97, 0xb9, 0x82, 0xb5, 0x82, 0xdc, 0x82, 0xb7, 0x82, 0xa9, 0x3f}));
}

TEST(EndOfRunQuestionTest, TextIsFirstPartCodeLineFeedSecondPart) {
  EXPECT_EQ(endOfRunQuestionText(englishTextSet(), 0),
            "Program Terminated with exit code 0\nExit Window?");
  EXPECT_EQ(endOfRunQuestionText(englishTextSet(), 1),
            "Program Terminated with exit code 1\nExit Window?");
  const ConsoleTextSet& ja = japaneseTextSet();
  EXPECT_EQ(endOfRunQuestionText(ja, 1),
            std::string(ja.questionFirst) + "1\n" + std::string(ja.questionSecond));
}

TEST(EndOfRunQuestionTest, ConsoleChoosesTheSet) {
  FakeConsole console;
  // Addresses are compared, so each set must be one object that every call returns again.
  EXPECT_EQ(&textSetOf(console), &englishTextSet());
  console.japanese = true;
  EXPECT_EQ(&textSetOf(console), &japaneseTextSet());
}

struct AnswerCase {
  bool yes;
  bool japanese;
};

TEST(EndOfRunQuestionTest, YesClosesTheConsoleAfterAPauseNoKeepsItOpen) {
  for (AnswerCase c : {AnswerCase{true, false}, AnswerCase{false, false}, AnswerCase{true, true},
                       AnswerCase{false, true}}) {
    SCOPED_TRACE(::testing::Message() << "yes " << c.yes << " japanese " << c.japanese);
    FakeConsole console;
    console.answerYes = c.yes;
    console.japanese = c.japanese;
    console.markRunEnded(1);
    auto start = std::chrono::steady_clock::now();
    try {
      askEndOfRunQuestion(console, 1);
      // ADD_FAILURE does not leave the test, so the checks below still run for this case.
      ADD_FAILURE() << "the question returned";
    } catch (const ConsoleClosed& closed) {
      EXPECT_EQ(closed.status, 1);
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(console.keptOpen, !c.yes);
    // Only a lower bound is checked, since a busy machine may take any time longer.
    if (c.yes) {
      EXPECT_GE(elapsed, std::chrono::milliseconds(20));
    }
    const ConsoleTextSet& texts = c.japanese ? japaneseTextSet() : englishTextSet();
    // An ASSERT, because the next line indexes the first question.
    ASSERT_EQ(console.questions.size(), 1u);
    EXPECT_EQ(console.questions[0], "ari2xls|" + endOfRunQuestionText(texts, 1));
    EXPECT_TRUE(console.boxes.empty());
    EXPECT_TRUE(console.lines.empty());
  }
}

}  // namespace
}  // namespace ari2xls
