// pmint.h: the window layer's inside -- window records and the window table, message queues,
// the toolkit helpers shared by its source files. Private to pm/; includes the toolkit.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pm/pm.h"

class QComboBox;
class QEvent;
class QMenu;
class QMenuBar;

namespace pmi {

// The objects behind one kind of handle (presentation spaces, bitmaps, palettes): handles are
// counted up from a first value of their own, so that handles of different kinds never meet,
// and every lookup is made under the table's lock. A found object stays alive while its
// shared pointer is held, even when its handle is released meanwhile.
template <class H, class T>
class HandleTable {
 public:
  explicit HandleTable(H first) : next_(first) {}
  H add(std::shared_ptr<T> p) {
    std::lock_guard<std::mutex> g(lock_);
    H h = next_++;
    objects_[h] = std::move(p);
    return h;
  }
  std::shared_ptr<T> find(H h) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second;
  }
  // The object goes after the lock is released: what it holds (a window, say) may itself
  // look up handles as it goes.
  bool erase(H h) {
    std::shared_ptr<T> p;
    {
      std::lock_guard<std::mutex> g(lock_);
      auto it = objects_.find(h);
      if (it == objects_.end()) return false;
      p = std::move(it->second);
      objects_.erase(it);
    }
    return true;
  }
  size_t size() {
    std::lock_guard<std::mutex> g(lock_);
    return objects_.size();
  }

 private:
  std::mutex lock_;
  std::map<H, std::shared_ptr<T>> objects_;
  H next_;
};

// What a window is behind its procedure.
enum Kind {
  K_GENERIC,  // a window of a registered class: a surface painted by its procedure
  K_OBJECT,   // an object window: no widget, any thread
  K_FRAME,
  K_TITLEBAR,  // the frame's title bar: its text is the frame's title
  K_MENU,      // menu bar, system menu or submenu
  K_DIALOG,
  K_LISTBOX,
  K_MLE,
  K_ENTRY,
  K_BUTTON,
  K_STATIC,
  K_SCROLLBAR,
  K_SLIDER,
  K_COMBOBOX,
};

// A message sent from another thread (or a call that must run on the window's thread): queued
// to the owner, run there, and waited for by the sender.
struct SentCall {
  std::function<MRESULT()> fn;
  MRESULT result = 0;
  bool done = false;
};
typedef std::shared_ptr<SentCall> SentCallPtr;

struct Queue {
  HMQ hmq = 0;
  std::thread::id thread;
  bool gui = false;
  bool dead = false;  // destroyed: sent calls are answered with 0 at once
  std::mutex lock;
  std::condition_variable wake;
  std::deque<QMSG> msgs;         // posted
  std::deque<SentCallPtr> sent;  // sent, taken before the posted ones
};

struct MenuEntry {
  USHORT id = 0;
  USHORT style = 0;
  USHORT attr = 0;
  std::string text;
  HWND hwndSub = 0;
  QAction* action = nullptr;
};

struct Window {
  HWND hwnd = 0;
  Kind kind = K_GENERIC;
  std::string cls;
  PFNWP proc = nullptr;  // the head of the procedure chain
  HWND parent = 0;       // HWND_DESKTOP, HWND_OBJECT or a window
  HWND owner = 0;
  ULONG id = 0;
  ULONG style = 0;
  std::string text;  // the text of frames, title bars, buttons, statics, generic windows
  QPointer<QWidget> widget;
  std::shared_ptr<Queue> queue;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // bottom-left position in the parent, as last set
  QRect restore;                      // top-level windows: where a minimised or maximised one is restored to
  std::vector<unsigned char> words;

  // frames
  HWND client = 0;
  const ACCELRES* accel = nullptr;
  ULONG frameFlags = 0;  // the FCF_* it was made with
  QPointer<QMenuBar> menuBar;
  QPointer<QWidget> sysButton;
  bool bare = false;  // shown without the window system's title bar and borders
  // dialogs
  bool dismissed = false;
  ULONG result = 0;
  ULONG templateId = 0;
  double duX = 1.0, duY = 1.0;
  // multi-line entry fields
  char* ieBuf = nullptr;
  ULONG ieSize = 0;
  LONG textLimit = -1;
  // scroll bars
  LONG thumbVisible = 0, thumbTotal = 0;
  // menus
  std::vector<MenuEntry> items;
  HWND menuFrame = 0;  // the frame whose commands the menu sends
  // surfaces: drawn into by presentation spaces from any thread, one call at a time; the
  // window thread shows the changed areas
  std::recursive_mutex surfaceLock;  // held for the length of one drawing call
  QImage surface;
  QRegion invalid;  // toolkit coordinates still to be painted by WM_PAINT
  QRect paintRect;  // toolkit coordinates of the paint in progress
  bool inPaint = false;
  QRect toPresent;  // changed by drawing, not yet shown (under surfaceLock)
  bool presentPosted = false;
  QFont font;  // the font text is drawn in (taken on the window thread)
  // On a palette display, the palette realized here: the surface then holds colour-table
  // indices (QImage::Format_Indexed8) shown through the palette's colours.
  HPAL realized = 0;
  ULONG realizedCount = 0;  // entries of it that have display slots
  // presentation parameters set on the window (WinSetPresParam): id and bytes
  std::vector<std::pair<ULONG, std::string>> presParams;
};

typedef std::shared_ptr<Window> WindowPtr;

// ---- the window table (window.cpp) ----
WindowPtr find(HWND hwnd);
WindowPtr fromWidget(const QWidget* w);  // the nearest window record at or above the widget
std::vector<WindowPtr> childrenOf(HWND hwnd);
std::vector<WindowPtr> ownedBy(HWND hwnd);
std::vector<WindowPtr> allWindows();
WindowPtr newWindow(Kind kind, PCSZ cls, HWND parent, HWND owner, ULONG id, ULONG style, PFNWP proc);
void attachWidget(const WindowPtr& w, QWidget* widget);
// The widget that holds the children of window `parent` (NULL for the desktop and object windows).
QWidget* containerOf(HWND parent);
// Places the window's widget from its bottom-left position (x, y, cx, cy).
void placeWidget(Window& w);
void replaceChildren(HWND parent);
// A frame control (title bar, menus, min/max, scroll bars, client) of a frame: placed by the
// frame's formatting step, not by its own position.
bool isFrameControl(const Window& w);

// ---- queues (queue.cpp) ----
bool isGuiThread();
std::shared_ptr<Queue> threadQueue();  // the calling thread's queue (made when missing)
std::shared_ptr<Queue> guiQueue();
void pushMessage(const std::shared_ptr<Queue>& q, const QMSG& m);
// Runs `fn` on the thread of queue `q` and waits for it; at once when that is the calling thread.
// While it waits the caller answers the calls sent to its own thread, so two threads that send
// to each other do not wait for ever. 0 when the queue is gone.
MRESULT callOnQueue(const std::shared_ptr<Queue>& q, std::function<MRESULT()> fn);
// The same on the window thread; the window functions that touch widgets go through it when a
// worker thread calls them.
MRESULT callOnGui(std::function<MRESULT()> fn);
// Makes the calling function run on the window thread when another thread calls it for window
// record `w` (object windows belong to their own thread and are left alone): `call` is the
// function's own call with its arguments, and its result is returned to the caller.
#define PM_ON_WINDOW_THREAD(w, call)                                                              \
  do {                                                                                            \
    if ((w)->kind != pmi::K_OBJECT && !pmi::isGuiThread() && pmi::guiQueue())                     \
      return (decltype(call))(LONG_PTR)pmi::callOnGui([=] { return (MRESULT)(LONG_PTR)(call); }); \
  } while (0)
// The same for calls that name no window (message boxes, the screen).
#define PM_ON_GUI_THREAD(call)                                                                    \
  do {                                                                                            \
    if (!pmi::isGuiThread() && pmi::guiQueue())                                                   \
      return (decltype(call))(LONG_PTR)pmi::callOnGui([=] { return (MRESULT)(LONG_PTR)(call); }); \
  } while (0)
// Runs the calls sent to the calling thread's queue; the number run.
int runSentCalls();
// The one modal loop of the window layer (dialogs, the file dialog, message boxes): answers sent
// calls, dispatches posted messages and toolkit events until done() holds. FALSE when WM_QUIT
// came first (it stays in the queue for the program's loop).
bool modalLoop(const std::function<bool()>& done);
void ensureApplication();
void collectGarbage();  // deletes the widgets of destroyed windows

// ---- the toolkit's input (input.cpp) ----
// Called by class procedures for a message they do not handle: when it came from the toolkit the
// toolkit gets it back; a WM_CHAR sent by a program is played into the control.
MRESULT toToolkit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void installInputFilter();
bool translateAccel(const Window& frame, const CHRMSG& c);

// ---- texts ----
QString fromPm(PCSZ s);  // 8-bit text to the toolkit
QString fromPm(const std::string& s);
std::string toPm(const QString& s);
QString mnemonicText(PCSZ s);                                // "~" marks the mnemonic; "\t" starts the accelerator text
LONG copyOut(const std::string& s, LONG cchMax, char* buf);  // bounded copy with NUL; the length copied

// ---- controls (controls.cpp and a file per class, ctl_*.cpp) ----
// One control class: its name, its procedure (which implements the class's messages, its texts
// through WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS among them) and the making of its widget.
struct ControlClass {
  PCSZ name;
  Kind kind;
  PFNWP proc;
  QWidget* (*create)(const WindowPtr& w, QWidget* parent, PVOID pCtlData);
};
extern const ControlClass kListBoxClass, kMleClass, kEntryClass, kButtonClass, kStaticClass;
extern const ControlClass kScrollBarClass, kSliderClass, kComboBoxClass;
const ControlClass* findControlClass(PCSZ cls);
bool createControl(const WindowPtr& w, QWidget* parent, PVOID pCtlData);
// WM_CONTROL with the control's id and `code` to its owner (its parent when it has none);
// mp2 is `data`, or the control's handle when that is 0.
void notifyOwner(HWND hwnd, USHORT code, MPARAM data = 0);
// The same with mp2 exactly `data` (0 included); the owner's answer.
MRESULT notifyOwnerWith(HWND hwnd, USHORT code, MPARAM data);
// The widget of window `hwnd` as the toolkit class T, or NULL.
template <class T>
T* widgetOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  return w ? qobject_cast<T*>(w->widget.data()) : nullptr;
}
// An answer that is a SHORT (an index or LIT_*), widened with its sign.
inline MRESULT shortResult(LONG v) { return MRFROMLONG((LONG)(SHORT)v); }
// Where LM_INSERTITEM puts `text` among `count` lines (textAt(i) is line i): at index `where`,
// at the end (LIT_END or past it) or in sorted place (LIT_SORTASCENDING, LIT_SORTDESCENDING).
int insertPosition(SHORT where, int count, const std::function<QString(int)>& textAt, const QString& text);
// Makes `box` (a combination box the window layer did not make, such as the file dialog's)
// the widget of window `w`, which then works and notifies as one of the combination box class.
void adoptComboBox(const WindowPtr& w, QComboBox* box);
// Answers WM_QUERYWINDOWPARAMS (mp1 a WNDPARAMS) with `text`.
MRESULT answerTextQuery(MPARAM mp1, const std::string& text);

// ---- frames and menus (frame.cpp), dialogs (dialog.cpp) ----
MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The frame's formatting step: places the frame controls that are on the frame and the client;
// without its title bar the frame is shown bare (full screen).
void formatFrame(const WindowPtr& f);
void frameDecoration(const Window& f, LONG* top, LONG* bottom, LONG* right);
WindowPtr frameControl(const Window& f, ULONG id);
int scrollBarExtent();
MRESULT EXPENTRY MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PFNWP builtinProc(PCSZ cls, Kind* kind);
void sendPaint(const WindowPtr& w, const QRect& rect);
void surfaceResized(Window& w, const QSize& size);
void invalidateAll(Window& w);

// ---- presentation spaces (paint.cpp): state only; each drawing call locks the surface ----
struct PresentationSpace {
  WindowPtr w;
  LONG color = CLR_DEFAULT;
  LONG back = CLR_DEFAULT;
  POINTL pos{0, 0};
  bool fromBeginPaint = false;
  QRect clip;  // toolkit coordinates; null: the whole surface
  QFont font;
  bool rgbMode = false;  // colours are 0xRRGGBB values (GpiCreateLogColorTable LCOLF_RGB)
  HPAL hpal = 0;         // the palette selected into it
};
PresentationSpace* space(HPS hps);
QColor colorOf(LONG c, bool background, bool rgbMode);
QRect toQt(const RECTL& r, int height);
RECTL toPm(const QRect& r, int height);
// Runs one drawing call on the space's surface under its lock: `draw` gets a painter clipped to
// the space and the surface height, and returns the area it changed (toolkit coordinates),
// which the window thread then shows. False when the space has no surface.
bool drawOnSurface(PresentationSpace* ps, const std::function<QRect(QPainter&, int)>& draw);
// Marks an area of the surface as changed: shown by the window thread soon.
void presentArea(const WindowPtr& w, const QRect& r);

// ---- palettes (gpipalette.cpp) ----
bool paletteDisplay();  // PM_PALETTE_DISPLAY=1: a 256-colour display with a palette manager
// The index of the display colour nearest to `rgb` in a surface's colour table.
int nearestIndex(const QList<QRgb>& table, QRgb rgb);
void ensureRgbSurface(Window& w);  // turns an indexed surface back into true colour
QIcon programIcon(ULONG id);
const ACCELRES* findAccel(ULONG id);
const MENURES* findMenu(ULONG id);
HWND buildMenu(HWND frame, HWND parent, ULONG id, const MENUDEF* items, ULONG count, QWidget* host);
void destroyTimers(HWND hwnd);

// The last failure of this thread (error.cpp), for WinGetLastError / WinGetErrorInfo.
void setLastError(ERRORID id, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x100a;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1208;

// The FILEDLG of a file dialog window, NULL for any other window (filedlg.cpp).
PVOID fileDialogRecord(HWND hwnd);

// The responder (dialog.cpp).
bool haveResponder();
ULONG respond(const PMRESPONSE& r);

}  // namespace pmi
