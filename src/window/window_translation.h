#ifndef ARI2XLS_WINDOW_WINDOW_TRANSLATION_H_
#define ARI2XLS_WINDOW_WINDOW_TRANSLATION_H_

#include <QTranslator>

namespace ari2xls {

/// The window's own texts (menus, the status bar, the curves pane, the dialogs' titles) in
/// Japanese, from the translation compiled into the executable, and Qt's own texts (the boxes'
/// buttons, the folder dialog) from Qt's translations where they are installed; in force on the
/// application from construction to destruction. The English texts are the source texts: an
/// English translation loads nothing.
class WindowTranslation {
 public:
  /// Installs the Japanese texts when `japanese` is true, nothing otherwise.
  explicit WindowTranslation(bool japanese);
  /// Removes what it installed.
  ~WindowTranslation();
  WindowTranslation(const WindowTranslation&) = delete;
  WindowTranslation& operator=(const WindowTranslation&) = delete;

  /// Whether the window's own texts are translated.
  bool translated() const { return ownInstalled_; }

 private:
  QTranslator own_;
  QTranslator qt_;
  bool ownInstalled_ = false;
  bool qtInstalled_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_WINDOW_TRANSLATION_H_
