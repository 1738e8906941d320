// input.cpp: keyboard and mouse input from the toolkit turned into WM_CHAR and button messages
// that run through the window's procedure chain (after the frame's accelerator table); what the
// class procedure leaves unhandled goes back to the toolkit. Also the test helpers that type
// keys and double-click.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// The toolkit event being turned into a message, and whether the window handed it back.
struct EventContext {
  HWND hwnd;
  bool toToolkit;
};
thread_local EventContext* tEvent = nullptr;
// Set while a message sent by a program is played into a control (no second translation).
thread_local bool tPlaying = false;

// The toolkit event now being delivered (an event that a widget ignores climbs to its parents,
// as the same object), the widget that had it last, and the windows that saw it.
const QEvent* gSeenEvent = nullptr;
QPointer<QWidget> gSeenAt;
std::vector<HWND> gSeenBy;

struct KeyMap {
  int qt;
  USHORT vk;
  USHORT chr;
};
const KeyMap kKeys[] = {
    {Qt::Key_Return, VK_NEWLINE, 13},
    {Qt::Key_Enter, VK_ENTER, 13},
    {Qt::Key_Tab, VK_TAB, 9},
    {Qt::Key_Backtab, VK_BACKTAB, 0},
    {Qt::Key_Backspace, VK_BACKSPACE, 8},
    {Qt::Key_Escape, VK_ESC, 27},
    {Qt::Key_Space, VK_SPACE, ' '},
    {Qt::Key_PageUp, VK_PAGEUP, 0},
    {Qt::Key_PageDown, VK_PAGEDOWN, 0},
    {Qt::Key_End, VK_END, 0},
    {Qt::Key_Home, VK_HOME, 0},
    {Qt::Key_Left, VK_LEFT, 0},
    {Qt::Key_Up, VK_UP, 0},
    {Qt::Key_Right, VK_RIGHT, 0},
    {Qt::Key_Down, VK_DOWN, 0},
    {Qt::Key_Insert, VK_INSERT, 0},
    {Qt::Key_Delete, VK_DELETE, 0},
    {Qt::Key_Shift, VK_SHIFT, 0},
    {Qt::Key_Control, VK_CTRL, 0},
    {Qt::Key_Alt, VK_ALT, 0},
    {Qt::Key_Pause, VK_PAUSE, 0},
    {Qt::Key_CapsLock, VK_CAPSLOCK, 0},
    {Qt::Key_NumLock, VK_NUMLOCK, 0},
    {Qt::Key_ScrollLock, VK_SCRLLOCK, 0},
    {Qt::Key_Print, VK_PRINTSCRN, 0},
};

CHRMSG fromQtKey(const QKeyEvent* k) {
  CHRMSG c{};
  c.cRepeat = 1;
  c.scancode = (UCHAR)k->nativeScanCode();
  Qt::KeyboardModifiers m = k->modifiers();
  if (m & Qt::ShiftModifier) c.fs |= KC_SHIFT;
  if (m & Qt::ControlModifier) c.fs |= KC_CTRL;
  if (m & Qt::AltModifier) c.fs |= KC_ALT;
  if (k->type() == QEvent::KeyRelease) c.fs |= KC_KEYUP;
  if (k->isAutoRepeat()) c.fs |= KC_PREVDOWN;
  int key = k->key();
  for (const KeyMap& e : kKeys) {
    if (e.qt == key) {
      c.vkey = e.vk;
      c.chr = e.chr;
      c.fs |= KC_VIRTUALKEY;
      if (e.chr != 0) c.fs |= KC_CHAR;
      return c;
    }
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    c.vkey = (USHORT)(VK_F1 + (key - Qt::Key_F1));
    c.fs |= KC_VIRTUALKEY;
    return c;
  }
  if ((m & (Qt::ControlModifier | Qt::AltModifier)) && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // With Ctrl or Alt the character is the letter itself, not a control code.
    c.chr = (USHORT)((m & Qt::ShiftModifier) ? 'A' + (key - Qt::Key_A) : 'a' + (key - Qt::Key_A));
    c.fs |= KC_CHAR;
    return c;
  }
  QString t = k->text();
  if (!t.isEmpty() && t[0].unicode() >= 32 && t[0].unicode() != 127) {
    ushort u = t[0].unicode();
    c.chr = u <= 0xff ? u : '?';
    c.fs |= KC_CHAR;
  } else if (key >= 0x20 && key <= 0x7e) {
    c.chr = (USHORT)key;
    if (c.chr >= 'A' && c.chr <= 'Z' && !(m & Qt::ShiftModifier)) c.chr = (USHORT)(c.chr - 'A' + 'a');
    c.fs |= KC_CHAR;
  }
  return c;
}

// The toolkit key for a WM_CHAR: key code, modifiers and text.
void toQtKey(const CHRMSG& c, int* key, Qt::KeyboardModifiers* mods, QString* text) {
  *mods = Qt::NoModifier;
  if (c.fs & KC_SHIFT) *mods |= Qt::ShiftModifier;
  if (c.fs & KC_CTRL) *mods |= Qt::ControlModifier;
  if (c.fs & KC_ALT) *mods |= Qt::AltModifier;
  *key = 0;
  text->clear();
  if (c.vkey != 0) {
    for (const KeyMap& e : kKeys) {
      if (e.vk == c.vkey) {
        *key = e.qt;
        if (e.chr != 0) *text = QString(QChar(e.chr));
        break;
      }
    }
    if (c.vkey >= VK_F1 && c.vkey <= VK_F12) *key = Qt::Key_F1 + (c.vkey - VK_F1);
    if (*key != 0) return;
  }
  USHORT ch = c.chr;
  if (ch >= 'a' && ch <= 'z')
    *key = Qt::Key_A + (ch - 'a');
  else if (ch >= 'A' && ch <= 'Z')
    *key = Qt::Key_A + (ch - 'A');
  else if (ch == 13)
    *key = Qt::Key_Return;
  else if (ch == 9)
    *key = Qt::Key_Tab;
  else if (ch == 8)
    *key = Qt::Key_Backspace;
  else if (ch == 27)
    *key = Qt::Key_Escape;
  else if (ch >= 0x20 && ch < 0x7f)
    *key = ch;
  else
    *key = Qt::Key_unknown;
  if ((c.fs & KC_CTRL) && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')))
    *text = QString(QChar(ch & 0x1f));
  else if (ch != 0)
    *text = QString(QChar(ch));
}

// The window that a mouse event on `receiver` belongs to: the widget itself or the viewport of
// a scrolled control, not its scroll bars.
WindowPtr mouseTarget(QWidget* receiver) {
  WindowPtr w = fromWidget(receiver);
  if (!w || !w->widget) return WindowPtr();
  if (receiver == w->widget) return w;
  if (auto* sa = qobject_cast<QAbstractScrollArea*>(w->widget.data()))
    if (receiver == sa->viewport()) return w;
  return WindowPtr();
}

bool firstSight(const QEvent* e, QWidget* receiver, HWND hwnd, bool* isNewEvent) {
  bool climbing = e == gSeenEvent && gSeenAt && receiver != gSeenAt && receiver->isAncestorOf(gSeenAt);
  *isNewEvent = !climbing;
  gSeenAt = receiver;
  if (*isNewEvent) {
    gSeenEvent = e;
    gSeenBy.clear();
  }
  for (HWND h : gSeenBy)
    if (h == hwnd) return false;
  gSeenBy.push_back(hwnd);
  return true;
}

// Runs the message through the window's chain; true when the toolkit should not see the event.
bool runChain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  EventContext ctx{hwnd, false};
  EventContext* outer = tEvent;
  tEvent = &ctx;
  WinSendMsg(hwnd, msg, mp1, mp2);
  tEvent = outer;
  return !ctx.toToolkit;
}

WindowPtr frameOf(QWidget* w) {
  WindowPtr top = fromWidget(w->window());
  if (top && top->kind == K_FRAME) return top;
  return WindowPtr();
}

class InputFilter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (tPlaying || !o->isWidgetType()) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return key(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: return mouse(static_cast<QWidget*>(o), static_cast<QMouseEvent*>(e));
      default: return false;
    }
  }

 private:
  bool key(QWidget* receiver, QKeyEvent* k) {
    WindowPtr w = fromWidget(receiver);
    if (!w) return false;
    bool isNew = false;
    if (!firstSight(k, receiver, w->hwnd, &isNew)) return false;
    CHRMSG c = fromQtKey(k);
    if (isNew && k->type() == QEvent::KeyPress) {
      WindowPtr f = frameOf(receiver);
      if (f && translateAccel(*f, c)) return true;
    }
    return runChain(w->hwnd, WM_CHAR, MPFROMSH2CH(c.fs, c.cRepeat, c.scancode), MPFROM2SHORT(c.chr, c.vkey));
  }

  bool mouse(QWidget* receiver, QMouseEvent* m) {
    Qt::MouseButton b = m->button();
    if (b != Qt::LeftButton && b != Qt::RightButton) return false;
    WindowPtr w = mouseTarget(receiver);
    if (!w) {
      // A child without a window of its own (a label's text, say) passes clicks to its parent.
      return false;
    }
    bool isNew = false;
    if (!firstSight(m, receiver, w->hwnd, &isNew)) return false;
    QPoint p = receiver->mapTo(w->widget->window(), m->position().toPoint());
    p = w->widget->mapFrom(w->widget->window(), p);
    SHORT x = (SHORT)p.x(), y = (SHORT)(w->widget->height() - 1 - p.y());
    ULONG msg = 0;
    bool left = b == Qt::LeftButton;
    if (m->type() == QEvent::MouseButtonPress)
      msg = left ? WM_BUTTON1DOWN : WM_BUTTON2DOWN;
    else if (m->type() == QEvent::MouseButtonRelease)
      msg = left ? WM_BUTTON1UP : WM_BUTTON2UP;
    else
      msg = left ? WM_BUTTON1DBLCLK : WM_BUTTON2DBLCLK;
    USHORT fs = 0;
    if (m->modifiers() & Qt::ShiftModifier) fs |= KC_SHIFT;
    if (m->modifiers() & Qt::ControlModifier) fs |= KC_CTRL;
    return runChain(w->hwnd, msg, MPFROM2SHORT(x, y), MPFROM2SHORT(0, fs));
  }
};

InputFilter* gFilter = nullptr;

bool accelMatches(const ACCELDEF& a, const CHRMSG& c) {
  USHORT mods = 0;
  if (c.fs & KC_SHIFT) mods |= AF_SHIFT;
  if (c.fs & KC_CTRL) mods |= AF_CONTROL;
  if (c.fs & KC_ALT) mods |= AF_ALT;
  USHORT want = a.fs & (AF_SHIFT | AF_CONTROL | AF_ALT);
  if (a.fs & AF_VIRTUALKEY) return (c.fs & KC_VIRTUALKEY) && c.vkey == a.key && want == mods;
  if (a.fs & AF_CHAR) {
    if (!(c.fs & KC_CHAR) || c.chr != a.key) return false;
    // A shifted letter is the capital itself: Shift need not be listed for it.
    if (c.chr >= 'A' && c.chr <= 'Z') mods &= (USHORT)~AF_SHIFT, want &= (USHORT)~AF_SHIFT;
    return want == mods;
  }
  return false;
}

}  // namespace

void installInputFilter() {
  if (gFilter != nullptr) return;
  gFilter = new InputFilter;
  QCoreApplication::instance()->installEventFilter(gFilter);
}

// The system keys, answered by every frame made with a system menu after its own table:
// Alt+F4 closes it, the key its system menu shows beside Close. Under a window manager that
// takes Alt+F4 itself the frame never sees the key; without one, this is what closes it.
const ACCELDEF kSystemKeys[] = {{AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F4, SC_CLOSE}};

bool translateAccel(const Window& frame, const CHRMSG& c) {
  if (c.fs & KC_KEYUP) return false;
  auto post = [&](const ACCELDEF& a) {
    ULONG msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
    WinPostMsg(frame.hwnd, msg, MPFROMSHORT(a.cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    return true;
  };
  if (frame.accel != nullptr)
    for (ULONG i = 0; i < frame.accel->cAccels; i++)
      if (accelMatches(frame.accel->pAccels[i], c)) return post(frame.accel->pAccels[i]);
  if (frameControl(frame, FID_SYSMENU))
    for (const ACCELDEF& a : kSystemKeys)
      if (accelMatches(a, c)) return post(a);
  return false;
}

MRESULT toToolkit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (tEvent != nullptr && tEvent->hwnd == hwnd) {
    tEvent->toToolkit = true;
    return 0;
  }
  if (msg != WM_CHAR) return 0;
  // A key sent by the program: play it into the control.
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || w->kind == K_GENERIC || w->kind == K_FRAME) return 0;
  CHRMSG c = CHARMSG(mp1, mp2);
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
  toQtKey(c, &key, &mods, &text);
  QKeyEvent ev((c.fs & KC_KEYUP) ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, text);
  bool outer = tPlaying;
  tPlaying = true;
  QCoreApplication::sendEvent(w->widget, &ev);
  tPlaying = outer;
  return MRFROMLONG(TRUE);
}

}  // namespace pmi

using namespace pmi;

BOOL PmPressKey(HWND hwnd, USHORT fs, USHORT chr, USHORT vkey) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return FALSE;
  QWidget* target = w->widget;
  if (w->kind == K_FRAME) {
    WindowPtr c = find(w->client);
    if (c && c->widget) target = c->widget;
  }
  target->setFocus(Qt::OtherFocusReason);
  CHRMSG c{};
  c.fs = fs;
  c.chr = chr;
  c.vkey = vkey;
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
  toQtKey(c, &key, &mods, &text);
  QPointer<QWidget> guard(target);
  if (!(fs & KC_KEYUP)) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
  }
  if (guard) {
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &release);
  }
  return TRUE;
}

BOOL PmDoubleClick(HWND hwnd, LONG x, LONG y) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return FALSE;
  QWidget* target = w->widget;
  if (auto* sa = qobject_cast<QAbstractScrollArea*>(target)) target = sa->viewport();
  QPoint inWidget((int)x, (int)(w->widget->height() - 1 - y));
  QPointF local = target->mapFrom(w->widget, inWidget);
  QPointF global = target->mapToGlobal(local);
  const QEvent::Type steps[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                QEvent::MouseButtonRelease};
  QPointer<QWidget> guard(target);
  for (QEvent::Type t : steps) {
    if (!guard) break;
    Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(t, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ev);
  }
  return TRUE;
}
