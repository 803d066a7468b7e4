#include "window/window_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>

// The translations are a resource of the window's library; a static library's resources are
// registered only where asked for. Outside any namespace, as the resource's name is.
static void registerTranslations() { Q_INIT_RESOURCE(window_translations); }

namespace ari2xls {

WindowTranslation::WindowTranslation(bool japanese) {
  if (!japanese) return;
  registerTranslations();
  if (own_.load(QStringLiteral(":/translations/ari2xls-window_ja.qm"))) {
    ownInstalled_ = QCoreApplication::installTranslator(&own_);
  }
  QLocale locale(QLocale::Japanese, QLocale::Japan);
  if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    qtInstalled_ = QCoreApplication::installTranslator(&qt_);
  }
}

WindowTranslation::~WindowTranslation() {
  if (ownInstalled_) QCoreApplication::removeTranslator(&own_);
  if (qtInstalled_) QCoreApplication::removeTranslator(&qt_);
}

}  // namespace ari2xls
