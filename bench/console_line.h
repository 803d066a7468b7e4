#ifndef ARI2XLS_BENCH_CONSOLE_LINE_H_
#define ARI2XLS_BENCH_CONSOLE_LINE_H_

#include <string>
#include <string_view>

#include "driver/console_texts.h"

namespace ari2xls::bench {

/// A console line of one text as the converter writes it under LC_ALL=C: a blank, the text's
/// code page 932 bytes, LF.
inline std::string consoleLine(std::string_view text) {
  std::string line(" ");
  line += text;
  line += '\n';
  return line;
}

/// The banner's four texts, the converter's first four lines.
inline constexpr std::string_view kBannerTexts[] = {kBannerRule, kBannerLine1, kBannerLine2,
                                                    kBannerRule};

}  // namespace ari2xls::bench

#endif  // ARI2XLS_BENCH_CONSOLE_LINE_H_
