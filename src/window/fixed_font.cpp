/*
 * Starts from the system's fixed font and replaces its family with the first installed one of a
 * preference list; with none installed, the system's family stays.
 */
#include "window/fixed_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace ari2xls {

QFont fixedFont() {
  // Monospaced families drawing Japanese at exactly two columns, best first.
  static const char* const kPreferred[] = {"Noto Sans Mono CJK JP", "Source Han Mono", "VL Gothic",
                                           "IPAGothic", "TakaoGothic"};
  QStringList families = QFontDatabase::families();
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (const char* family : kPreferred) {
    if (families.contains(QString::fromLatin1(family))) {
      font.setFamily(QString::fromLatin1(family));
      break;
    }
  }
  // The hint guides Qt's choice of a substitute when the family cannot be matched.
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

}  // namespace ari2xls
