#include "batch/data_set_operand.h"

#include "charset/charset_converter.h"
#include "charset/code_page_932.h"
#include "driver/data_set_names.h"
#include "hostfs/ascii_case.h"
#include "hostfs/dos_path.h"
#include "hostfs/host_path_names.h"

namespace ari2xls {
namespace {

constexpr std::string_view kEnding = ".ari";

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         equalIgnoringAsciiCase(text.substr(text.size() - ending.size()), ending, false);
}

/// What is wrong with the single-byte character `c` in a base name, or nullptr when nothing.
const char* problemOf(unsigned char c) {
  switch (c) {
    case ' ':
      return "the base name holds a blank";
    case ',':
      return "the base name holds a comma";
    case '/':
      return "the base name holds a slash";
    case '\'':
      return "the base name holds an apostrophe";
    case '"':
      return "the base name holds a quotation mark";
    default:
      break;
  }
  // Typed, such a name would be refused as a file name or would leave the data directory.
  if (c == '\\' || isForbiddenInName(c)) {
    return "the base name holds a character file names may not hold";
  }
  return nullptr;
}

}  // namespace

std::optional<DataSetOperand> dataSetOfOperand(std::string_view operand, CharsetConverter& charset,
                                               std::string& reason) {
  DataSetOperand set;
  set.directory = hostDirectoryOf(operand);
  std::string_view name = operand.substr(hostNameStart(operand));
  if (!endsWithIgnoringAsciiCase(name, kEnding)) {
    reason = "not a .ari file";
    return std::nullopt;
  }
  std::string_view base = name.substr(0, name.size() - kEnding.size());
  if (base.empty()) {
    reason = "no base name before .ari";
    return std::nullopt;
  }
  // The name must come back as the same bytes: a name that converts to another one would
  // convert another data set.
  std::optional<std::string> typed = charset.fromHostExactly(base);
  std::optional<std::string> back = typed ? charset.toHostExactly(*typed) : std::nullopt;
  if (!back || *back != base) {
    reason = "the base name does not convert to code page 932";
    return std::nullopt;
  }
  if (typed->size() > BaseNameField::size()) {
    reason = "more than " + std::to_string(BaseNameField::size()) + " bytes before .ari";
    return std::nullopt;
  }
  // The trail byte of a double-byte character is no character of its own.
  for (std::size_t i = 0; i < typed->size(); i += cp932CharacterLength(*typed, i)) {
    if (cp932CharacterLength(*typed, i) == 1) {
      if (const char* problem = problemOf(static_cast<unsigned char>((*typed)[i]))) {
        reason = problem;
        return std::nullopt;
      }
    }
  }
  set.baseName = std::move(*typed);
  set.fileName = std::string(name);
  return set;
}

}  // namespace ari2xls
