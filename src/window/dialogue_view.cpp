/*
 * Keeps finished lines and input in one document: the last block is the input line, the blocks
 * above it are finished. Output is inserted in front of the last block, while printable keys,
 * pastes and input-method text first pass through moveIntoInput(), which brings the cursor down to
 * that block. typeText() cuts text at its line ends, and enterLine() finishes the input line
 * before emitting lineEntered().
 */
#include "window/dialogue_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ari2xls {
namespace {

// Keys that remove text before the cursor: at the start of the input line they would join it to
// the output line above.
bool removesBackward(QKeyEvent* event) {
  return event->key() == Qt::Key_Backspace || event->matches(QKeySequence::DeleteStartOfWord);
}

// Keys that change the text at the cursor or the selection.
bool changesText(QKeyEvent* event) {
  // Control characters, such as Ctrl+C may carry, are not printable, so copying leaves a selection
  // in the finished lines untouched.
  if (!event->text().isEmpty() && event->text().at(0).isPrint()) return true;
  return removesBackward(event) || event->key() == Qt::Key_Delete ||
         event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
         event->matches(QKeySequence::DeleteEndOfWord) ||
         event->matches(QKeySequence::DeleteEndOfLine) ||
         event->matches(QKeySequence::DeleteCompleteLine);
}

}  // namespace

DialogueView::DialogueView(const QFont& font, QWidget* parent) : QPlainTextEdit(parent) {
  setFont(font);
  document()->setDefaultFont(font);
  // Lines stand in columns as on a terminal: no wrapping, no undoing of what was sent.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  setAcceptDrops(false);
  setTabChangesFocus(false);
  // The finished lines and the input line below them; the document drops the oldest lines.
  setMaximumBlockCount(kKeptLines + 1);
}

int DialogueView::inputStart() const { return document()->lastBlock().position(); }

void DialogueView::appendOutputLine(const QString& line) {
  // Decided before the insertion moves the positions: a user reading further up is not scrolled
  // away by new output.
  bool followInput = textCursor().position() >= inputStart();
  QTextCursor cursor(document());
  cursor.setPosition(inputStart());
  // With "ab" typed, the output "X" first makes the block "Xab"; the new block then splits it into
  // "X" and "ab".
  cursor.insertText(line);
  cursor.insertBlock();
  if (followInput) ensureCursorVisible();
}

void DialogueView::setTypingEnabled(bool enabled) {
  typingEnabled_ = enabled;
  // Read-only stops the user's edits alone; appendOutputLine() writes through a document cursor
  // and still works.
  setReadOnly(!enabled);
}

QStringList DialogueView::lines() const {
  QStringList result;
  for (QTextBlock block = document()->firstBlock(); block != document()->lastBlock();
       block = block.next()) {
    result.append(block.text());
  }
  return result;
}

QString DialogueView::typedText() const { return document()->lastBlock().text(); }

void DialogueView::moveIntoInput() {
  QTextCursor cursor = textCursor();
  int start = inputStart();
  if (cursor.selectionStart() >= start) return;
  int end = cursor.selectionEnd();
  // With the input starting at 100, a selection from 90 to 105 shrinks to 100 to 105; one from 40
  // to 60 is dropped and the cursor goes to the end.
  if (end > start && cursor.hasSelection()) {
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
  } else {
    cursor.movePosition(QTextCursor::End);
  }
  setTextCursor(cursor);
}

void DialogueView::enterLine() {
  // Read first, because after insertBlock() the last block is the new, empty input line.
  QString line = typedText();
  QTextCursor cursor = textCursor();
  // From the end, so that Enter in the middle of the line does not split it.
  cursor.movePosition(QTextCursor::End);
  cursor.insertBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
  // Emitted last, so that output appended by a slot lands below the line just sent.
  emit lineEntered(line);
}

void DialogueView::typeText(const QString& text) {
  moveIntoInput();
  // With the cursor inside "xy", typing "1\n2" sends "x1y" and leaves "2" on the input line; a
  // final line end gives an empty last part, so the line before it is sent too.
  QStringList parts = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QString part = parts[i];
    if (part.endsWith(QLatin1Char('\r'))) part.chop(1);
    textCursor().insertText(part);
    if (i + 1 < parts.size()) enterLine();
  }
}

void DialogueView::keyPressEvent(QKeyEvent* event) {
  if (!typingEnabled_) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // Handled before the base class, which would put a line separator into the block on Shift+Enter.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    enterLine();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    typeText(QGuiApplication::clipboard()->text());
    return;
  }
  if (changesText(event)) {
    moveIntoInput();
    QTextCursor cursor = textCursor();
    // A selection is let through, as the key then removes only the selected input.
    if (removesBackward(event) && !cursor.hasSelection() && cursor.position() == inputStart()) {
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void DialogueView::inputMethodEvent(QInputMethodEvent* event) {
  if (!typingEnabled_) {
    event->ignore();
    return;
  }
  if (!event->commitString().isEmpty() || !event->preeditString().isEmpty()) moveIntoInput();
  if (event->commitString().contains(QLatin1Char('\n'))) {
    // A committed line end sends the line, as Enter does.
    QString committed = event->commitString();
    // Carries the composition without the committed text, which the base class would otherwise
    // insert a second time.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    typeText(committed);
    QPlainTextEdit::inputMethodEvent(&rest);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

bool DialogueView::canInsertFromMimeData(const QMimeData* source) const {
  return typingEnabled_ && source->hasText();
}

void DialogueView::insertFromMimeData(const QMimeData* source) {
  // Middle-click pastes arrive here instead of in keyPressEvent(), and their line ends send lines
  // as well.
  if (typingEnabled_ && source->hasText()) typeText(source->text());
}

void DialogueView::contextMenuEvent(QContextMenuEvent* event) {
  // Copy and Paste only: cutting or deleting would change lines already sent.
  QMenu menu(this);
  QAction* copyAction = menu.addAction(tr("&Copy"), this, &QPlainTextEdit::copy);
  copyAction->setEnabled(textCursor().hasSelection());
  QAction* pasteAction = menu.addAction(tr("&Paste"), this,
                                        [this] { typeText(QGuiApplication::clipboard()->text()); });
  pasteAction->setEnabled(typingEnabled_ && !QGuiApplication::clipboard()->text().isEmpty());
  menu.addSeparator();
  menu.addAction(tr("Select &All"), this, &QPlainTextEdit::selectAll);
  menu.exec(event->globalPos());
}

}  // namespace ari2xls
