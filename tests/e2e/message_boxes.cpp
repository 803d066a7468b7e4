/*
 * Turns captured stderr text into a list of message boxes and judges whether they form the report
 * of a fatal error. The parser never rejects input: what does not complete a box is kept as
 * trailing text, and the checker fails on that. The checker walks the boxes in order with one
 * index, first the system's message if one is expected, then the diagnostic, then the end-of-run
 * question. It returns at the first mismatch, mostly with the whole capture attached to the
 * message.
 */
#include "e2e/message_boxes.h"

#include <sstream>

#include "e2e/expected_console.h"

namespace e2e {
namespace {

/// The caption of every run-time error box, trailing blank included.
constexpr const char* kErrorCaption = "Orvane run-time error ";
/// A box may hold at most this many traceback frame lines.
constexpr size_t kMaxFrameLines = 20;

/// The whole capture, for failure messages.
std::string shown(const std::string& err) {
  std::ostringstream text;
  // PrintToString escapes control characters, so a stray CR or a missing line end can be seen in
  // the failure message.
  text << "\n--- stderr ---\n" << ::testing::PrintToString(err);
  return text.str();
}

}  // namespace

StderrBoxes parseBoxes(const std::string& err) {
  StderrBoxes parsed;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    // An unterminated last line is not split off as a line, so a final "[OK]" without its line end
    // closes no box.
    if (end == std::string::npos) break;
    lines.push_back(err.substr(start, end - start));
    start = end + 1;
  }
  // When the capture ends in a line end, start equals its size and substr gives an empty string.
  std::string rest = err.substr(start);

  size_t i = 0;
  while (i < lines.size()) {
    size_t j = i + 1;
    while (j < lines.size() && lines[j] != "[OK]" && lines[j] != "[y/N]") ++j;
    // Leaves i at the caption of the unfinished box, so all its lines go into trailing.
    if (j >= lines.size()) break;
    MessageBox box;
    box.caption = lines[i];
    box.text.assign(lines.begin() + static_cast<long>(i) + 1, lines.begin() + static_cast<long>(j));
    box.buttons = lines[j];
    i = j + 1;
    while (i < lines.size() && lines[i].starts_with("ari2xls: ")) box.notes.push_back(lines[i++]);
    parsed.boxes.push_back(box);
  }
  for (; i < lines.size(); ++i) parsed.trailing += lines[i] + "\n";
  parsed.trailing += rest;
  return parsed;
}

::testing::AssertionResult showsFatalError(const std::string& err, const FatalErrorReport& report) {
  StderrBoxes parsed = parseBoxes(err);
  // The diagnostic and the question are always due. Checking the count first keeps every later
  // index into boxes in range.
  size_t expectedBoxes = report.systemMessages.empty() ? 2 : 3;
  if (parsed.boxes.size() != expectedBoxes || !parsed.trailing.empty())
    return ::testing::AssertionFailure()
           << "expected " << expectedBoxes << " boxes and nothing after them" << shown(err);
  size_t next = 0;

  if (!report.systemMessages.empty()) {
    const MessageBox& box = parsed.boxes[next++];
    bool known = false;
    for (const auto& message : report.systemMessages)
      known = known || (!box.text.empty() && box.text[0] == "kovan: " + message);
    // Lines after the message may only be blank.
    for (size_t k = 1; k < box.text.size(); ++k) known = known && box.text[k].empty();
    if (box.caption != kErrorCaption || box.buttons != "[OK]" || !known)
      return ::testing::AssertionFailure()
             << "first box is not the system's description of the error" << shown(err);
  }

  const MessageBox& diagnostic = parsed.boxes[next++];
  if (diagnostic.caption != kErrorCaption || diagnostic.buttons != "[OK]")
    return ::testing::AssertionFailure() << "diagnostic box caption or button wrong" << shown(err);
  if (diagnostic.text.empty())
    return ::testing::AssertionFailure() << "diagnostic box is empty" << shown(err);
  const std::string& line = diagnostic.text[0];
  bool lineMatches =
      report.diagnosticIsPrefix ? line.rfind(report.diagnostic, 0) == 0 : line == report.diagnostic;
  if (!lineMatches)
    return ::testing::AssertionFailure()
           << "diagnostic line is " << ::testing::PrintToString(line) << ", expected "
           << (report.diagnosticIsPrefix ? "a line starting with " : "")
           << ::testing::PrintToString(report.diagnostic) << shown(err);
  if (diagnostic.text.size() < 2 || diagnostic.text[1].rfind("Image", 0) != 0)
    return ::testing::AssertionFailure()
           << "no traceback header after the diagnostic line" << shown(err);
  // The size is at least 2 here, so the unsigned subtraction cannot wrap.
  if (diagnostic.text.size() - 2 > kMaxFrameLines)
    return ::testing::AssertionFailure()
           << "traceback has " << diagnostic.text.size() - 2 << " frame lines" << shown(err);

  // Where the diagnostic names a file, one line after its box says which host file that was.
  size_t fileAt = line.rfind(", file ");
  // The 7 is the length of ", file ": a line ending in "unit 8, file d:\data\map\zzz.ari" gives
  // "d:\data\map\zzz.ari".
  std::string fileName = fileAt == std::string::npos ? "" : line.substr(fileAt + 7);
  bool namesFile = !fileName.empty() && fileName != "CONIN$" && fileName != "CONOUT$";
  if (!namesFile || report.noHostPath) {
    if (!diagnostic.notes.empty())
      return ::testing::AssertionFailure() << "a host path where none is due" << shown(err);
  } else if (report.diagnosticIsPrefix) {
    // The file name is not known in full here: at most the one line.
    if (diagnostic.notes.size() > 1)
      return ::testing::AssertionFailure() << "more than one host path line" << shown(err);
  } else {
    std::string start = "ari2xls: " + fileName + " is ";
    // A note no longer than its start names no path, which fails even when no particular path is
    // expected.
    if (diagnostic.notes.size() != 1 || !diagnostic.notes[0].starts_with(start) ||
        diagnostic.notes[0].size() == start.size())
      return ::testing::AssertionFailure() << "expected one line " << start << "PATH" << shown(err);
    if (report.hostPath && diagnostic.notes[0] != start + *report.hostPath)
      return ::testing::AssertionFailure()
             << "expected host path " << *report.hostPath << shown(err);
  }

  const MessageBox& question = parsed.boxes[next];
  std::string questionText = question.caption + "\n";
  for (const auto& l : question.text) questionText += l + "\n";
  questionText += question.buttons + "\n";
  // The parser takes "ari2xls: " lines after the question as notes, not as trailing text, so they
  // must be compared here to be noticed.
  for (const auto& l : question.notes) questionText += l + "\n";
  if (questionText != endOfRunQuestion(1))
    return ::testing::AssertionFailure() << "end-of-run question wrong" << shown(err);
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
