#include "console/quoted_name.h"

#include <algorithm>

namespace ari2xls {
namespace {

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool holdsControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return isControlByte(static_cast<unsigned char>(c)); });
}

/// The escape of a control byte inside $'...': the usual letter where there is one, else three
/// octal digits.
void appendEscape(std::string& out, unsigned char c) {
  out.push_back('\\');
  switch (c) {
    case '\a':
      out.push_back('a');
      return;
    case '\b':
      out.push_back('b');
      return;
    case '\t':
      out.push_back('t');
      return;
    case '\n':
      out.push_back('n');
      return;
    case '\v':
      out.push_back('v');
      return;
    case '\f':
      out.push_back('f');
      return;
    case '\r':
      out.push_back('r');
      return;
    default:
      break;
  }
  out.push_back(static_cast<char>('0' + (c >> 6)));
  out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
  out.push_back(static_cast<char>('0' + (c & 7)));
}

/// `text` in apostrophes, every control byte in a $'...' of its own and every apostrophe as '\''.
/// All other bytes pass as they are: in apostrophes no byte is special, so a Shift_JIS trail
/// byte that happens to be a backslash stays what it is.
std::string shellQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  out.push_back('\'');
  bool inEscape = false;  // inside $'...' rather than '...'
  for (char byte : text) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (isControlByte(c)) {
      if (!inEscape) out.append("'$'");
      inEscape = true;
      appendEscape(out, c);
    } else if (c == '\'') {
      // Closes either kind of quote, an escaped apostrophe, and opens plain quotes again.
      out.append("'\\''");
      inEscape = false;
    } else {
      if (inEscape) out.append("''");
      inEscape = false;
      out.push_back(byte);
    }
  }
  out.push_back('\'');
  return out;
}

}  // namespace

std::string quotedName(std::string_view name) {
  // A name that began with an apostrophe could be read as the quoted form of another one.
  if (!holdsControlByte(name) && !name.starts_with('\'')) return std::string(name);
  return shellQuoted(name);
}

std::string quotedArgument(std::string_view text) {
  if (!holdsControlByte(text)) return "'" + std::string(text) + "'";
  return shellQuoted(text);
}

}  // namespace ari2xls
