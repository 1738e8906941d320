// testmouse.cpp: a test helper that uses the mouse as a person would -- press button 1 at one
// point of a window, move it in steps and release it at another (a click when both are the same).
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include "pm/pmint.h"

using namespace pmi;

BOOL PmDragMouse(HWND hwnd, LONG xFrom, LONG yFrom, LONG xTo, LONG yTo) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || !isGuiThread()) return FALSE;
  QPointer<QWidget> target = w->widget;
  int h = target->height();
  auto send = [&](QEvent::Type type, LONG x, LONG y, Qt::MouseButtons held) {
    if (!target) return;
    QPointF local((double)x, (double)(h - 1 - y));
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ev);
  };
  send(QEvent::MouseButtonPress, xFrom, yFrom, Qt::LeftButton);
  const int steps = 8;
  for (int i = 1; i <= steps && (xFrom != xTo || yFrom != yTo); i++) {
    send(QEvent::MouseMove, xFrom + (xTo - xFrom) * i / steps, yFrom + (yTo - yFrom) * i / steps, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, xTo, yTo, Qt::NoButton);
  return TRUE;
}
