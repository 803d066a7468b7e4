#ifndef ARI2XLS_CONSOLE_JAPANESE_LOCALE_H_
#define ARI2XLS_CONSOLE_JAPANESE_LOCALE_H_

namespace ari2xls {

/// True when the locale that messages follow is Japanese ("ja", "ja_JP.UTF-8" and the like):
/// the first of `lcAll`, `lcMessages` and `lang` that is set and not empty decides. Each may be
/// null. Whether that locale is installed does not matter.
bool isJapaneseLocale(const char* lcAll, const char* lcMessages, const char* lang);

/// isJapaneseLocale() of the environment's LC_ALL, LC_MESSAGES and LANG.
bool environmentIsJapanese();

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_JAPANESE_LOCALE_H_
