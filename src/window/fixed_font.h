#ifndef ARI2XLS_WINDOW_FIXED_FONT_H_
#define ARI2XLS_WINDOW_FIXED_FONT_H_

#include <QFont>

namespace ari2xls {

/// The fixed-width font of the dialogue and the diagnostics: one that also holds the Japanese
/// characters where the system has one, so that they take two columns of the same grid.
QFont fixedFont();

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_FIXED_FONT_H_
