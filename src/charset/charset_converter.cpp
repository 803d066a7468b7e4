/*
 * Converts text between the host's character set and code page 932, or copies it as it is where no
 * conversion is open. The constructor settles which, once, from the name of the host's set. The
 * methods then all go through one helper and differ only in the direction and in what a character
 * without a counterpart does: it is kept, replaced, or fails the whole text.
 */
#include "charset/charset_converter.h"

#include <cstddef>
#include <string_view>

#include "charset/host_conversions.h"

namespace ari2xls {
namespace {

using Direction = HostConversions::Direction;
using Unconvertible = HostConversions::Unconvertible;

// Host character sets whose bytes are shown as they are: ASCII (a C or POSIX locale) and the
// names under which code page 932 is known.
constexpr std::string_view kPassThroughCodesets[] = {
    "ANSI_X3.4-1968", "ASCII",      "US-ASCII",     "CP932",   "MS932",
    "WINDOWS-31J",    "SHIFT_JIS",  "SHIFT-JIS",    "SJIS",    "SJIS-WIN",
    "MS_KANJI",       "CSSHIFTJIS", "CSWINDOWS31J", "IBM-943", "IBM943",
};

// Folds ASCII letters by hand, so the answer does not depend on the process's locale: sjis equals
// SJIS under any setting.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

bool passesThroughUnchanged(std::string_view codeset) {
  // A host that names no set is treated like ASCII, so no conversion is opened for an empty name.
  if (codeset.empty()) return true;
  for (std::string_view name : kPassThroughCodesets) {
    if (equalIgnoringCase(codeset, name)) return true;
  }
  return false;
}

std::optional<std::string> convert(HostConversions* conversions, Direction direction,
                                   std::string_view text, Unconvertible unconvertible) {
  // Without conversions the bytes are copied unexamined, so the result holds a value even under
  // kFail: the exact methods return their input and never nullopt.
  if (conversions == nullptr) return std::string(text);
  return conversions->convert(direction, text, unconvertible);
}

}  // namespace

CharsetConverter::CharsetConverter(std::string_view hostCodeset) {
  // A set the platform does not know passes unchanged both ways, as ASCII does.
  if (!passesThroughUnchanged(hostCodeset))
    conversions_ = openHostConversions(std::string(hostCodeset));
}

CharsetConverter::~CharsetConverter() = default;

std::string CharsetConverter::toHost(std::string_view text) {
  // Dereferenced without a check: this relies on kKeep giving a value for every text. Only the
  // kFail methods hand a nullopt on to their callers.
  return *convert(conversions_.get(), Direction::kToHost, text, Unconvertible::kKeep);
}

std::string CharsetConverter::fromHost(std::string_view text) {
  return *convert(conversions_.get(), Direction::kFromHost, text, Unconvertible::kKeep);
}

std::string CharsetConverter::typedFromHost(std::string_view text) {
  return *convert(conversions_.get(), Direction::kFromHost, text, Unconvertible::kReplace);
}

std::optional<std::string> CharsetConverter::toHostExactly(std::string_view text) {
  return convert(conversions_.get(), Direction::kToHost, text, Unconvertible::kFail);
}

std::optional<std::string> CharsetConverter::fromHostExactly(std::string_view text) {
  return convert(conversions_.get(), Direction::kFromHost, text, Unconvertible::kFail);
}

}  // namespace ari2xls
