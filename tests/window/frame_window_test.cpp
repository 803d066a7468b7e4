// The frame window around the dialogue, as a user meets it: Graphic1 in the frame, the status bar
// and the File and Program menus. Runs under the offscreen platform.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "window/window_session.h"

using ari2xls::testing::WindowSession;

namespace {

// The child window that holds Graphic1, once the dialogue has shown its first line.
QMdiSubWindow* dialogueWindow(WindowSession& session) {
  if (session.dialogue() == nullptr) return nullptr;
  return qobject_cast<QMdiSubWindow*>(session.dialogue()->parentWidget());
}

}  // namespace

class FrameWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void graphic1FillsTheFrameAndCannotBeMinimisedOrClosed();
};

void FrameWindowTest::graphic1FillsTheFrameAndCannotBeMinimisedOrClosed() {
  WindowSession session;
  session.start();
  QTRY_VERIFY(dialogueWindow(session) != nullptr);
  QMdiSubWindow* child = dialogueWindow(session);
  QCOMPARE(child->windowTitle(), QStringLiteral("Graphic1"));
  QVERIFY(child->isMaximized());
  QVERIFY(!(child->windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(child->windowFlags() & Qt::WindowCloseButtonHint));
  QMdiArea* area = child->mdiArea();
  QTRY_COMPARE(child->geometry(), area->viewport()->rect());

  // It follows the frame's size.
  session.window().resize(session.window().size() + QSize(300, 200));
  QTRY_COMPARE(child->geometry(), area->viewport()->rect());

  // Minimised by other means (its system menu, a key), it comes back maximised.
  child->showMinimized();
  QTRY_VERIFY(child->isMaximized());
  QVERIFY(!child->isMinimized());
  QTRY_COMPARE(child->geometry(), area->viewport()->rect());

  // Closing it on its own is refused: the dialogue goes on in it.
  QVERIFY(!child->close());
  QVERIFY(child->isVisible());
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 12);
}

int runFrameWindowTests(int argc, char** argv) {
  FrameWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "frame_window_test.moc"
