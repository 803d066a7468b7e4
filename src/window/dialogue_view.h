#ifndef ARI2XLS_WINDOW_DIALOGUE_VIEW_H_
#define ARI2XLS_WINDOW_DIALOGUE_VIEW_H_

#include <QPlainTextEdit>
#include <QString>

class QContextMenuEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace ari2xls {

/// The text of Graphic1: the output lines one below the other and, on the line after the last,
/// what the user types. Enter sends the typed line; the lines above it cannot be edited. Only the
/// last kKeptLines finished lines are kept.
class DialogueView : public QPlainTextEdit {
  Q_OBJECT

 public:
  /// The finished lines kept: above them the oldest go, so that a long session's memory stays
  /// flat.
  static constexpr int kKeptLines = 10000;

  /// An empty dialogue in the fixed-width font `font`.
  DialogueView(const QFont& font, QWidget* parent = nullptr);

  /// Adds one output line above the line being typed.
  void appendOutputLine(const QString& line);
  /// Whether typing is possible; once the run has ended nothing more is read.
  void setTypingEnabled(bool enabled);
  /// The finished lines (output and entered), without the line being typed.
  QStringList lines() const;
  /// What has been typed on the input line so far.
  QString typedText() const;

 signals:
  /// The user pressed Enter on `line`.
  void lineEntered(const QString& line);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  /// Puts the cursor on the input line, keeping a selection only where it lies within it.
  void moveIntoInput();
  /// Sends the input line and starts a new one.
  void enterLine();
  /// Types `text` at the cursor; each line end in it sends the line.
  void typeText(const QString& text);
  /// The input line's first position: the start of the document's last block, found anew each
  /// time, so that no stored position needs updating when the document changes.
  int inputStart() const;

  /// Whether typing is possible (see setTypingEnabled()).
  bool typingEnabled_ = true;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DIALOGUE_VIEW_H_
