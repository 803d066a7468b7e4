#ifndef ARI2XLS_CHARSET_CODE_PAGE_932_H_
#define ARI2XLS_CHARSET_CODE_PAGE_932_H_

#include <cstddef>
#include <string_view>

namespace ari2xls {

// Code page 932 writes a double-byte character as a lead byte and a trail byte. A trail byte
// may equal an ASCII byte ("ソ" is 83 5C, "ポ" is 83 7C, "ア" is 83 41), which there is neither
// a backslash, a bar nor a letter.

/// Whether `c` starts a double-byte character.
constexpr bool isCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

/// Whether `c` can end a double-byte character.
constexpr bool isCp932TrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

/// The length of the character at `text[i]`: 2 for a lead byte with a trail byte after it.
constexpr std::size_t cp932CharacterLength(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && isCp932LeadByte(static_cast<unsigned char>(text[i])) &&
                 isCp932TrailByte(static_cast<unsigned char>(text[i + 1]))
             ? 2
             : 1;
}

}  // namespace ari2xls

#endif  // ARI2XLS_CHARSET_CODE_PAGE_932_H_
