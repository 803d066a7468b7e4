/*
 * Goes through UTF-8 both ways, the host side given to the converter, and passes lengths
 * explicitly, so no terminating zero is needed.
 */
#include "window/display_charset.h"

#include <QByteArray>

namespace ari2xls {

QString DisplayCharset::toDisplay(std::string_view bytes) {
  std::string utf8 = converter_.toHost(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string DisplayCharset::fromTyped(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return converter_.typedFromHost(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace ari2xls
