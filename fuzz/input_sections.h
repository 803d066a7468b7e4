#ifndef ARI2XLS_FUZZ_INPUT_SECTIONS_H_
#define ARI2XLS_FUZZ_INPUT_SECTIONS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ari2xls::fuzz {

/// Separates the sections of a fuzz input that carries more than one file or dialogue: a line
/// holding only "--8<--" (the LF before it and the LF after it belong to the separator).
inline constexpr std::string_view kSectionSeparator = "\n--8<--\n";

/// The input as text.
inline std::string_view inputText(const uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// The input cut at each separator into at most `count` sections; the last section keeps any
/// further separators. Fewer sections come back when the input holds fewer separators.
inline std::vector<std::string_view> splitSections(std::string_view input, std::size_t count) {
  std::vector<std::string_view> sections;
  while (sections.size() + 1 < count) {
    std::size_t at = input.find(kSectionSeparator);
    if (at == std::string_view::npos) break;
    sections.push_back(input.substr(0, at));
    input.remove_prefix(at + kSectionSeparator.size());
  }
  sections.push_back(input);
  return sections;
}

/// The typed lines of a dialogue: the text cut at each LF, at most `limit` of them. A final LF
/// ends the last line and starts none.
inline std::vector<std::string_view> typedLines(std::string_view dialogue, std::size_t limit) {
  std::vector<std::string_view> lines;
  while (!dialogue.empty() && lines.size() < limit) {
    std::size_t at = dialogue.find('\n');
    lines.push_back(dialogue.substr(0, at));
    if (at == std::string_view::npos) break;
    dialogue.remove_prefix(at + 1);
  }
  return lines;
}

}  // namespace ari2xls::fuzz

#endif  // ARI2XLS_FUZZ_INPUT_SECTIONS_H_
