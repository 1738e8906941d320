// window.cpp: the window table and window classes -- creation and destruction, procedures and
// subclassing, parents and ids, position and size with the origin at the bottom left, visibility,
// focus, texts, window words, timers and the default window procedure.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <cstring>
#include <map>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Guards the map itself. Lookups copy the shared pointer out under the lock, so a caller's record
// stays alive even if the window is erased meanwhile. It is recursive, so a thread already holding
// it may call find or childrenOf.
std::recursive_mutex gTableLock;
std::map<HWND, WindowPtr> gWindows;
// Handles count upwards and are not handed back on destruction, so the map's key order is creation
// order. WinWindowFromID and WinQueryWindow depend on that.
std::atomic<HWND> gNextHandle{0x10000};

struct ClassDef {
  PFNWP proc;
  ULONG style;
  ULONG cbWindowData;
};
std::mutex gClassLock;
// The fallback for threads that did not register the class themselves; here the latest
// registration under a name replaces the earlier one.
std::map<std::string, ClassDef> gClasses;
// What each thread registered itself: a class registered again by several threads with their
// own procedures gives each thread's windows that thread's procedure, whatever the order.
thread_local std::map<std::string, ClassDef> tClasses;

// The dynamic property that leads from a widget back to its window handle. attachWidget sets it
// and destroyTree removes it.
const char* kHandleProperty = "pm.hwnd";

// Keyed by window and timer id. The timers have no Qt parent, so whoever erases an entry must also
// dispose of the timer.
std::map<std::pair<HWND, ULONG>, QTimer*> gTimers;

void destroyTree(const WindowPtr& w, bool top);

}  // namespace

WindowPtr find(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(gTableLock);
  auto it = gWindows.find(hwnd);
  return it == gWindows.end() ? WindowPtr() : it->second;
}

// Climbs from the widget to the nearest ancestor that carries a handle, so a widget inside a
// control resolves to that control. The climb ends at the first handle found, even if the table no
// longer knows it.
WindowPtr fromWidget(const QWidget* w) {
  for (; w != nullptr; w = w->parentWidget()) {
    QVariant v = w->property(kHandleProperty);
    if (v.isValid()) return find((HWND)v.toULongLong());
  }
  return WindowPtr();
}

// Returns a snapshot in handle order, oldest child first. Callers can therefore send messages or
// destroy windows while they loop, without disturbing an iterator over the table.
std::vector<WindowPtr> childrenOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(gTableLock);
  std::vector<WindowPtr> out;
  for (auto& [h, w] : gWindows)
    if (w->parent == hwnd) out.push_back(w);
  return out;
}

std::vector<WindowPtr> allWindows() {
  std::lock_guard<std::recursive_mutex> g(gTableLock);
  std::vector<WindowPtr> out;
  for (auto& [h, w] : gWindows) out.push_back(w);
  return out;
}

std::vector<WindowPtr> ownedBy(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(gTableLock);
  std::vector<WindowPtr> out;
  for (auto& [h, w] : gWindows)
    if (w->owner == hwnd) out.push_back(w);
  return out;
}

int scrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// Fills the record before it enters the table, so no other thread can find it half built. The
// window belongs to the calling thread's queue. It has no widget yet; attachWidget adds that
// later.
WindowPtr newWindow(Kind kind, PCSZ cls, HWND parent, HWND owner, ULONG id, ULONG style, PFNWP proc) {
  auto w = std::make_shared<Window>();
  w->hwnd = gNextHandle++;
  w->kind = kind;
  w->cls = cls != nullptr ? cls : "";
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  w->style = style;
  w->proc = proc;
  w->queue = threadQueue();
  w->words.assign(8, 0);
  std::lock_guard<std::recursive_mutex> g(gTableLock);
  gWindows[w->hwnd] = w;
  return w;
}

void attachWidget(const WindowPtr& w, QWidget* widget) {
  w->widget = widget;
  if (widget != nullptr) widget->setProperty(kHandleProperty, QVariant((qulonglong)w->hwnd));
}

QWidget* containerOf(HWND parent) {
  WindowPtr p = find(parent);
  if (!p || !p->widget) return nullptr;
  return p->widget;
}

// Turns the stored bottom-left position into the toolkit's top-left one. In a parent 400 high, y =
// 10 and cy = 50 give a top edge of 400 - 10 - 50 = 340. Negative sizes become 0.
void placeWidget(Window& w) {
  if (!w.widget) return;
  QWidget* pw = w.widget->parentWidget();
  LONG ph = 0;
  if (w.widget->isWindow() || pw == nullptr) {
    QScreen* s = QGuiApplication::primaryScreen();
    ph = s != nullptr ? s->geometry().height() : 0;
  } else {
    ph = pw->height();
  }
  w.widget->setGeometry((int)w.x, (int)(ph - w.y - w.cy), (int)std::max<LONG>(w.cx, 0), (int)std::max<LONG>(w.cy, 0));
  // Qt holds back the resize event of a hidden widget until it is shown, so the surface is matched
  // to the new size here at once.
  if (w.kind == K_GENERIC) surfaceResized(w, w.widget->size());
}

// Tests the owner as well as the id, because an ordinary child may happen to use an id in this
// range. The callers leave such controls out of the general placement by stored coordinates.
bool isFrameControl(const Window& w) {
  if (w.id < FID_SYSMENU || w.id > FID_CLIENT) return false;
  WindowPtr o = find(w.owner);
  return o && o->kind == K_FRAME;
}

// Needed whenever the parent's height changes, because the children are measured from its bottom
// edge. A child with y = 0 and cy = 20 moves from top 80 to top 130 when its parent grows from 100
// to 150.
void replaceChildren(HWND parent) {
  for (auto& c : childrenOf(parent))
    if (c->widget && !c->widget->isWindow() && c->kind != K_MENU && !isFrameControl(*c)) placeWidget(*c);
}

void destroyTimers(HWND hwnd) {
  for (auto it = gTimers.begin(); it != gTimers.end();) {
    if (it->first.first == hwnd) {
      it->second->stop();
      it->second->deleteLater();
      it = gTimers.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// Order matters: the procedure gets WM_DESTROY while the window and its children are still in the
// table, and the window's own entry goes after those of its children.
void destroyTree(const WindowPtr& w, bool top) {
  WinSendMsg(w->hwnd, WM_DESTROY, 0, 0);
  // The list is taken after WM_DESTROY, so children that the procedure destroyed itself are no
  // longer in it.
  for (auto& c : childrenOf(w->hwnd)) destroyTree(c, false);
  destroyTimers(w->hwnd);
  {
    std::lock_guard<std::recursive_mutex> g(gTableLock);
    gWindows.erase(w->hwnd);
  }
  w->dismissed = true;
  if (w->widget) {
    // An invalid QVariant removes the property. Events that still reach the widget before its
    // deletion then no longer resolve to this window; fromWidget climbs past it and may return an
    // ancestor.
    w->widget->setProperty(kHandleProperty, QVariant());
    // Child widgets are left alone because Qt deletes them with their parent widget. The top of
    // the tree and separate top-level widgets must be deleted here, and deleteLater puts that off
    // until control is back in the event loop.
    if (top || w->widget->isWindow()) {
      w->widget->hide();
      w->widget->deleteLater();
    }
  }
}

}  // namespace

}  // namespace pmi

using namespace pmi;

// Registering a name again replaces its definition for later windows. Existing windows keep the
// procedure that was copied into them at creation.
BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  if (pszClassName == nullptr || *pszClassName == '\0' || pszClassName[0] == '#') return FALSE;
  std::lock_guard<std::mutex> g(gClassLock);
  gClasses[pszClassName] = ClassDef{pfnWndProc, flStyle, cbWindowData};
  tClasses[pszClassName] = ClassDef{pfnWndProc, flStyle, cbWindowData};
  return TRUE;
}

// Generic windows: a surface that the procedure paints; size changes reach it as WM_SIZE.
namespace pmi {
class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to erase the background first, since paintEvent copies the surface over the
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};
}  // namespace pmi

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>

// Areas invalidated by the program, by a resize or by showing get WM_PAINT first; then the
// surface is shown. A surface that other threads draw into is shown as it stands, never blanked.
void pmi::SurfaceWidget::paintEvent(QPaintEvent* e) {
  WindowPtr w = fromWidget(this);
  // fromWidget may return an ancestor when this widget has lost its own handle, so the match is
  // checked before that window's state is touched.
  if (!w || w->widget != this) return;
  QRegion need;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    // Takes just the part that is both invalid and exposed, and removes it before WM_PAINT goes
    // out. Whatever the procedure invalidates while painting thus stays marked for a later paint.
    need = w->invalid & e->region();
    w->invalid -= need;
  }
  // Sent with the lock released. The procedure gets one bounding rectangle, which can exceed the
  // invalid region: 10 by 10 patches at (0,0) and (90,90) become one area of 100 by 100.
  if (!need.isEmpty()) sendPaint(w, need.boundingRect());
  // Held again while copying, so a thread that draws under this lock cannot change the image
  // halfway through.
  std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
  QPainter p(this);
  if (!w->surface.isNull()) p.drawImage(e->rect(), w->surface, e->rect());
}

void pmi::SurfaceWidget::showEvent(QShowEvent*) {
  WindowPtr w = fromWidget(this);
  if (w && w->widget == this) invalidateAll(*w);
}

// The surface and the children are adjusted before WM_SIZE is sent, so the procedure already finds
// both in their new state.
void pmi::SurfaceWidget::resizeEvent(QResizeEvent* e) {
  WindowPtr w = fromWidget(this);
  if (!w || w->widget != this) return;
  surfaceResized(*w, e->size());
  replaceChildren(w->hwnd);
  // Qt reports an invalid old size, -1 by -1, on the first resize; the procedure is given 0 by 0
  // instead.
  QSize old = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
  WinSendMsg(w->hwnd, WM_SIZE, MPFROM2SHORT(old.width(), old.height()),
             MPFROM2SHORT(e->size().width(), e->size().height()));
}

// Ignoring the event keeps Qt from closing the widget. The window procedure decides what happens
// on WM_CLOSE.
void pmi::SurfaceWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  WindowPtr w = fromWidget(this);
  if (w) WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID) {
  if (pszClass == nullptr) return NULLHANDLE;
  Kind kind = K_GENERIC;
  PFNWP proc = builtinProc(pszClass, &kind);
  ULONG cbData = 0;
  if (proc == nullptr) {
    std::lock_guard<std::mutex> g(gClassLock);
    auto own = tClasses.find(pszClass);
    auto any = gClasses.find(pszClass);
    // The calling thread's own registration wins over the shared one, so threads that use the same
    // class name each get their own procedure.
    const ClassDef* def = own != tClasses.end() ? &own->second : any != gClasses.end() ? &any->second : nullptr;
    if (def == nullptr) return NULLHANDLE;
    proc = def->proc;
    cbData = def->cbWindowData;
  }
  bool object = hwndParent == HWND_OBJECT;
  // Built-in controls need a widget and so cannot live under HWND_OBJECT. Object windows have
  // none, which is why the next check lets any thread create them.
  if (object && kind != K_GENERIC) return NULLHANDLE;
  if (object) kind = K_OBJECT;
  if (!object && !isGuiThread()) return NULLHANDLE;
  QWidget* container = nullptr;
  if (!object && hwndParent != HWND_DESKTOP) {
    container = containerOf(hwndParent);
    if (container == nullptr) return NULLHANDLE;
  }
  WindowPtr w = newWindow(kind, pszClass, hwndParent, hwndOwner, id, flStyle, proc);
  w->words.assign(std::max<ULONG>(cbData, 8), 0);
  w->text = pszName != nullptr ? pszName : "";
  w->x = x;
  w->y = y;
  w->cx = cx;
  w->cy = cy;
  if (kind == K_GENERIC) {
    attachWidget(w, new SurfaceWidget(container));
    if (container == nullptr) w->widget->setWindowTitle(fromPm(w->text));
  } else if (!object) {
    // The window is already in the table at this point, so a failed control has to be taken out
    // again through WinDestroyWindow.
    if (!createControl(w, container, pCtlData)) {
      WinDestroyWindow(w->hwnd);
      return NULLHANDLE;
    }
  }
  if (w->widget) {
    // A window with the client id has its position recorded but not applied here; WinSetWindowPos
    // makes the same exception.
    if (w->id != FID_CLIENT) placeWidget(*w);
    if (hwndInsertBehind == HWND_BOTTOM) w->widget->lower();
    if (flStyle & WS_DISABLED) w->widget->setEnabled(false);
  }
  if (kind == K_GENERIC || kind == K_OBJECT) {
    // A result other than 0 from WM_CREATE refuses the creation. The widget is still unshown at
    // this point, so a refused window does not appear.
    if (WinSendMsg(w->hwnd, WM_CREATE, MPFROMP(pCtlData), 0) != 0) {
      WinDestroyWindow(w->hwnd);
      return NULLHANDLE;
    }
  }
  // The handle is looked up again because the procedure may have destroyed its own window during
  // WM_CREATE.
  if (w->widget && (flStyle & WS_VISIBLE) && find(w->hwnd)) w->widget->show();
  return w->hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinDestroyWindow(hwnd));
  destroyTree(w, true);
  return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  WindowPtr w = find(hwnd);
  if (!w || pfnwp == nullptr) return nullptr;
  PFNWP old = w->proc;
  w->proc = pfnwp;
  return old;
}

BOOL WinIsWindow(HAB, HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }

// Several children may share an id. The lowest handle wins, which is the one created first; with
// no match the result is 0.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  HWND best = 0;
  for (auto& c : childrenOf(hwndParent))
    if (c->id == id && (best == 0 || c->hwnd < best)) best = c->hwnd;
  return best;
}

// Siblings are ranked by handle: QW_TOP gives the lowest and QW_NEXT the next higher one. Stepping
// past either end gives NULLHANDLE.
HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  WindowPtr w = find(hwnd);
  if (!w) return NULLHANDLE;
  if (cmd == QW_PARENT) return w->parent;
  if (cmd == QW_OWNER) return w->owner;
  std::vector<WindowPtr> sib = childrenOf(w->parent);
  if (sib.empty()) return NULLHANDLE;
  if (cmd == QW_TOP) return sib.front()->hwnd;
  if (cmd == QW_BOTTOM) return sib.back()->hwnd;
  for (size_t i = 0; i < sib.size(); i++) {
    if (sib[i]->hwnd != hwnd) continue;
    if (cmd == QW_NEXT) return i + 1 < sib.size() ? sib[i + 1]->hwnd : NULLHANDLE;
    if (cmd == QW_PREV) return i > 0 ? sib[i - 1]->hwnd : NULLHANDLE;
  }
  return NULLHANDLE;
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinSetParent(hwnd, hwndNewParent, fRedraw));
  if (hwndNewParent == w->hwnd) return FALSE;
  if (hwndNewParent == HWND_OBJECT) {
    // Parked on the object window: out of sight, kept for its return.
    w->parent = HWND_OBJECT;
    // Hiding the widget leaves WS_VISIBLE in the style, and that bit brings the window back into
    // view when it later gets a real parent.
    if (w->widget && !w->widget->isWindow()) w->widget->hide();
    return TRUE;
  }
  QWidget* container = hwndNewParent == HWND_DESKTOP ? nullptr : containerOf(hwndNewParent);
  if (hwndNewParent != HWND_DESKTOP && container == nullptr) return FALSE;
  w->parent = hwndNewParent;
  if (w->widget) {
    // Must be read before the widget is moved, because QWidget::setParent hides it. The show()
    // below then restores the earlier state.
    bool shown = w->widget->isVisible() || (w->style & WS_VISIBLE);
    if (w->widget->parentWidget() != container)
      w->widget->setParent(container, container == nullptr ? Qt::Window : Qt::Widget);
    if (!isFrameControl(*w)) placeWidget(*w);
    if (shown && w->kind != K_MENU) w->widget->show();
  }
  return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  w->owner = hwndNewOwner;
  return TRUE;
}

namespace {

LONG screenHeight() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 0;
}

// A rectangle in bottom-left screen coordinates as the toolkit's geometry.
QRect screenRect(LONG x, LONG y, LONG cx, LONG cy) {
  // On a screen 1080 high, y = 100 and cy = 300 give a top edge of 1080 - 100 - 300 = 680.
  return QRect((int)x, (int)(screenHeight() - y - cy), (int)std::max<LONG>(cx, 0), (int)std::max<LONG>(cy, 0));
}

bool minOrMax(const QWidget* q) { return q->isMinimized() || q->isMaximized(); }

// Moves or sizes a top-level window. A minimised or maximised one keeps its state: the new place
// becomes the place it is restored to.
void placeTopLevel(Window& w, QWidget* q, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  // The current place is the saved restore rectangle if the window is minimised or maximised and
  // has one, else Qt's normal geometry. A window in its normal state uses its actual geometry.
  QRect now = minOrMax(q) && w.restore.isValid() ? w.restore : (minOrMax(q) ? q->normalGeometry() : q->geometry());
  LONG curX = now.x(), curCy = now.height(), curCx = now.width();
  LONG curY = screenHeight() - now.y() - curCy;
  // Whichever of position or size the caller did not ask to change is filled in from the current
  // place, so the arguments passed for it are ignored.
  if (!(fl & SWP_MOVE)) x = curX, y = curY;
  if (!(fl & SWP_SIZE)) cx = curCx, cy = curCy;
  w.x = x, w.y = y, w.cx = cx, w.cy = cy;
  if (minOrMax(q) && !(fl & SWP_RESTORE)) {
    w.restore = screenRect(x, y, cx, cy);
    return;
  }
  q->setGeometry(screenRect(x, y, cx, cy));
  if (w.kind == K_GENERIC) surfaceResized(w, q->size());
}

}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinSetWindowPos(hwnd, hwndInsertBehind, x, y, cx, cy, fl));
  QWidget* q = w->widget;
  // Widgetless and child windows record the new values here. For top-level windows placeTopLevel
  // does it, once it has filled in the missing half.
  if (q == nullptr || !q->isWindow()) {
    if (fl & SWP_MOVE) w->x = x, w->y = y;
    if (fl & SWP_SIZE) w->cx = cx, w->cy = cy;
  }
  if (q == nullptr) return TRUE;
  if (q->isWindow()) {
    if (fl & SWP_RESTORE) {
      // Read before showNormal, since the saved rectangle takes precedence over the geometry Qt
      // would return to.
      QRect back = w->restore.isValid() ? w->restore : q->normalGeometry();
      q->showNormal();
      if (back.isValid()) q->setGeometry(back);
      w->restore = QRect();
    }
    // Saved only from the normal state. Going from minimised to maximised must not overwrite the
    // place the window is to be restored to.
    if ((fl & SWP_MAXIMIZE) && !q->isMaximized() && !q->isMinimized()) w->restore = q->geometry();
    if ((fl & SWP_MINIMIZE) && !q->isMaximized() && !q->isMinimized()) w->restore = q->geometry();
    if (fl & (SWP_MOVE | SWP_SIZE)) placeTopLevel(*w, q, x, y, cx, cy, fl);
  } else if ((fl & (SWP_MOVE | SWP_SIZE)) && w->id != FID_CLIENT && w->kind != K_MENU && !isFrameControl(*w)) {
    placeWidget(*w);
  }
  if ((fl & SWP_ZORDER) && !q->isWindow()) {
    if (hwndInsertBehind == HWND_BOTTOM)
      q->lower();
    else if (hwndInsertBehind == HWND_TOP)
      q->raise();
  }
  // The state changes come after the placement above, so a window that starts out normal is moved
  // before it is minimised or maximised.
  if (fl & SWP_MINIMIZE) q->showMinimized();
  if (fl & SWP_MAXIMIZE) q->showMaximized();
  if (fl & SWP_SHOW) q->show();
  if (fl & SWP_HIDE) q->hide();
  if (fl & SWP_ACTIVATE) q->activateWindow();
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  WindowPtr w = find(hwnd);
  if (!w || pswp == nullptr) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinQueryWindowPos(hwnd, pswp));
  memset(pswp, 0, sizeof *pswp);
  pswp->hwnd = hwnd;
  if (!w->widget) {
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    return TRUE;
  }
  // From the toolkit's geometry, turned to the bottom-left origin of the parent (or the screen).
  QWidget* q = w->widget;
  QRect r = q->geometry();
  LONG ph = 0;
  if (q->isWindow() || q->parentWidget() == nullptr) {
    QScreen* s = QGuiApplication::primaryScreen();
    ph = s != nullptr ? s->geometry().height() : 0;
  } else {
    ph = q->parentWidget()->height();
  }
  pswp->x = r.x();
  // The reverse of placeWidget: in a parent 400 high, a top edge of 340 and a height of 50 give y
  // = 10.
  pswp->y = ph - r.y() - r.height();
  pswp->cx = r.width();
  pswp->cy = r.height();
  if (q->isVisible()) pswp->fl |= SWP_SHOW;
  if (q->isMinimized()) pswp->fl |= SWP_MINIMIZE;
  if (q->isMaximized()) pswp->fl |= SWP_MAXIMIZE;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
  WindowPtr w = find(hwnd);
  if (!w || prcl == nullptr) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinQueryWindowRect(hwnd, prcl));
  // The rectangle is in the window's own coordinates, so its lower left corner is 0,0 and the
  // upper right equals the size.
  prcl->xLeft = 0;
  prcl->yBottom = 0;
  prcl->xRight = w->widget ? w->widget->width() : w->cx;
  prcl->yTop = w->widget ? w->widget->height() : w->cy;
  return TRUE;
}

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
  WindowPtr f = find(hwndFrame);
  if (!f || prcl == nullptr) return FALSE;
  PM_ON_WINDOW_THREAD(f, WinCalcFrameRect(hwndFrame, prcl, fClient));
  if (!f->widget || f->kind != K_FRAME) return FALSE;
  // The frame controls on the frame now decide; the window system's own border lies outside.
  LONG top, bottom, right;
  frameDecoration(*f, &top, &bottom, &right);
  // The sign turns one formula into both directions. With top 20, bottom 0 and right 15, a frame
  // of 200 by 100 gives a client whose xRight is 185 and yTop 80; the reverse call adds the same
  // amounts back.
  LONG s = fClient ? 1 : -1;
  prcl->xRight -= s * right;
  prcl->yBottom += s * bottom;
  prcl->yTop -= s * top;
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinShowWindow(hwnd, fShow));
  if (fShow)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~(ULONG)WS_VISIBLE;
  if (w->widget) w->widget->setVisible(fShow != 0);
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinIsWindowVisible(hwnd));
  // For a widget, Qt's isVisible also needs the ancestors to be shown. A window without a widget
  // can answer only from its style bit.
  return w->widget ? (w->widget->isVisible() ? TRUE : FALSE) : ((w->style & WS_VISIBLE) ? TRUE : FALSE);
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinEnableWindow(hwnd, fEnable));
  if (fEnable)
    w->style &= ~(ULONG)WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (w->widget) w->widget->setEnabled(fEnable != 0);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  WindowPtr w = find(hwnd);
  // Looks at the window's own bit alone; a disabled parent does not count.
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus) {
  WindowPtr w = find(hwndFocus);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinSetFocus(hwndDesktop, hwndFocus));
  if (!w->widget) return FALSE;
  QWidget* q = w->widget;
  // A frame passes the focus on to its client if that has a widget, and otherwise takes it itself.
  if (w->kind == K_FRAME) {
    WindowPtr c = find(w->client);
    if (c && c->widget) q = c->widget;
  }
  if (q->window()->isVisible() && !q->window()->isActiveWindow()) q->window()->activateWindow();
  q->setFocus(Qt::OtherFocusReason);
  return TRUE;
}

HWND WinQueryFocus(HWND hwndDesktop) {
  PM_ON_GUI_THREAD(WinQueryFocus(hwndDesktop));
  WindowPtr w = fromWidget(QApplication::focusWidget());
  return w ? w->hwnd : NULLHANDLE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinSetWindowText(hwnd, pszText));
  // Stored before the message goes out, because the default procedure takes the title from w->text
  // and not from the parameters.
  w->text = pszText != nullptr ? pszText : "";
  WNDPARAMS wp{WPM_TEXT, (ULONG)w->text.size(), (PSZ)w->text.c_str()};
  WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0);
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
  WindowPtr w = find(hwnd);
  if (!w) {
    if (pchBuffer != nullptr && cchBufferMax > 0) pchBuffer[0] = '\0';
    return 0;
  }
  PM_ON_WINDOW_THREAD(w, WinQueryWindowText(hwnd, cchBufferMax, pchBuffer));
  if (pchBuffer == nullptr || cchBufferMax <= 0) return 0;
  pchBuffer[0] = '\0';
  // The procedure supplies the text, so a subclass can answer differently. The structure goes in
  // with the buffer size and comes back with the count to return.
  WNDPARAMS wp{WPM_TEXT, (ULONG)cchBufferMax, pchBuffer};
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0);
  return (LONG)wp.cchText;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (w) PM_ON_WINDOW_THREAD(w, WinQueryWindowTextLength(hwnd));
  if (!w) return 0;
  WNDPARAMS wp{WPM_CCHTEXT, 0, nullptr};
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0);
  return (LONG)wp.cchText;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  WindowPtr w = find(hwnd);
  if (!w) return 0;
  if (index == QWS_ID) return w->id;
  if (index == QWL_STYLE) return w->style;
  ULONG v = 0;
  // The whole value must fit in the window words; a read outside them gives 0. memcpy is used
  // because the index need not be aligned for the type.
  if (index >= 0 && (size_t)index + sizeof v <= w->words.size()) memcpy(&v, &w->words[index], sizeof v);
  return v;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  if (index == QWL_STYLE) {
    // Replaces the recorded bits only. Showing or enabling the widget is the work of WinShowWindow
    // and WinEnableWindow.
    w->style = ul;
    return TRUE;
  }
  if (index < 0 || (size_t)index + sizeof ul > w->words.size()) return FALSE;
  memcpy(&w->words[index], &ul, sizeof ul);
  return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  WindowPtr w = find(hwnd);
  PVOID p = nullptr;
  if (w && index >= 0 && (size_t)index + sizeof p <= w->words.size()) memcpy(&p, &w->words[index], sizeof p);
  return p;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  WindowPtr w = find(hwnd);
  // With 8-byte pointers and the minimum of 8 bytes, index 0 fits but index 4 does not, as 4 + 8 =
  // 12.
  if (!w || index < 0 || (size_t)index + sizeof p > w->words.size()) return FALSE;
  memcpy(&w->words[index], &p, sizeof p);
  return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  WindowPtr w = find(hwnd);
  if (!w) return 0;
  if (index == QWS_ID) return (USHORT)w->id;
  if (index <= QWS_XRESTORE && index >= QWS_CYRESTORE) {
    PM_ON_WINDOW_THREAD(w, WinQueryWindowUShort(hwnd, index));
    QWidget* q = w->widget;
    if (q == nullptr) return 0;
    QRect r = !minOrMax(q) ? q->geometry() : (w->restore.isValid() ? w->restore : q->normalGeometry());
    switch (index) {
      case QWS_XRESTORE: return (USHORT)r.x();
      case QWS_YRESTORE: return (USHORT)(screenHeight() - r.y() - r.height());
      case QWS_CXRESTORE: return (USHORT)r.width();
      default: return (USHORT)r.height();
    }
  }
  USHORT v = 0;
  if (index >= 0 && (size_t)index + sizeof v <= w->words.size()) memcpy(&v, &w->words[index], sizeof v);
  return v;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  if (index <= QWS_XRESTORE && index >= QWS_CYRESTORE) {
    PM_ON_WINDOW_THREAD(w, WinSetWindowUShort(hwnd, index, us));
    if (w->widget == nullptr) return FALSE;
    // Starts from the saved rectangle if there is one, so calls that set one value after another
    // build on each other.
    QRect r =
        w->restore.isValid() ? w->restore : (minOrMax(w->widget) ? w->widget->normalGeometry() : w->widget->geometry());
    LONG x = r.x(), cx = r.width(), cy = r.height(), y = screenHeight() - r.y() - r.height();
    // The cast to SHORT brings back a negative position: -5 is read out as 65531 and becomes -5
    // again here. Widths and heights stay unsigned.
    if (index == QWS_XRESTORE) x = (SHORT)us;
    if (index == QWS_YRESTORE) y = (SHORT)us;
    if (index == QWS_CXRESTORE) cx = us;
    if (index == QWS_CYRESTORE) cy = us;
    // Changing the height keeps the bottom edge in place. On a screen 1080 high with y = 100,
    // going from cy = 300 to 400 moves the top from 680 to 580.
    w->restore = screenRect(x, y, cx, cy);
    return TRUE;
  }
  if (index < 0 || (size_t)index + sizeof us > w->words.size()) return FALSE;
  memcpy(&w->words[index], &us, sizeof us);
  return TRUE;
}

namespace {
int gPointerLevel = 0;  // the pointer's hide level (window thread)
}  // namespace

BOOL WinShowPointer(HWND hwndDesktop, BOOL fShow) {
  PM_ON_GUI_THREAD(WinShowPointer(hwndDesktop, fShow));
  int before = gPointerLevel;
  // Hides nest and shows cannot take the level below 0. After two hides, one show leaves level 1
  // and the pointer still blank; the second reaches 0. Qt stacks override cursors, so one is set
  // or restored only when the level leaves or returns to 0.
  gPointerLevel = fShow ? std::max(0, gPointerLevel - 1) : gPointerLevel + 1;
  if (before == 0 && gPointerLevel > 0) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  if (before > 0 && gPointerLevel == 0) QGuiApplication::restoreOverrideCursor();
  return TRUE;
}

BOOL WinFocusChange(HWND hwndDesktop, HWND hwndFocus, ULONG flFocusChange) {
  const ULONG silent = FC_NOSETFOCUS | FC_NOLOSEFOCUS | FC_NOSETACTIVE | FC_NOLOSEACTIVE;
  // Palettes are realized per window here, so a silent move has nothing to do.
  if ((flFocusChange & silent) == silent) return find(hwndFocus) || hwndFocus == HWND_DESKTOP ? TRUE : FALSE;
  return WinSetFocus(hwndDesktop, hwndFocus);
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinEnableWindowUpdate(hwnd, fEnable));
  if (w->widget) w->widget->setUpdatesEnabled(fEnable != 0);
  return TRUE;
}

ULONG WinQueryVersion(HAB) { return (ULONG)(QT_VERSION_MAJOR * 100 + QT_VERSION_MINOR); }

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue) {
  PM_ON_GUI_THREAD(WinQuerySysValue(hwndDesktop, iSysValue));
  QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return 0;
  switch (iSysValue) {
    case SV_CXSCREEN: return s->geometry().width();
    case SV_CYSCREEN: return s->geometry().height();
    case SV_CXVSCROLL:
    case SV_CYHSCROLL: return scrollBarExtent();
    // The window system draws its borders outside the frame's own rectangle.
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return 0;
    case SV_CYTITLEBAR: return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    case SV_CYMENU: return QApplication::style()->pixelMetric(QStyle::PM_MenuBarItemSpacing) + 22;
    case SV_CMOUSEBUTTONS: return 3;
    case SV_POINTERLEVEL: return gPointerLevel;
    default: return 0;
  }
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
  WindowPtr w = find(hwnd);
  if (!w || !isGuiThread()) return 0;
  auto key = std::make_pair(hwnd, idTimer);
  // A reference into the map: a new key starts as null and gets its timer below. Starting an
  // existing id reuses its timer with the new interval and does not connect it a second time.
  QTimer*& t = gTimers[key];
  if (t == nullptr) {
    t = new QTimer;
    // Captures the handle and not the window record, so a running timer does not keep a destroyed
    // window alive.
    QObject::connect(t, &QTimer::timeout, [hwnd, idTimer] { WinPostMsg(hwnd, WM_TIMER, MPFROMSHORT(idTimer), 0); });
  }
  t->start((int)dtTimeout);
  // 0 signals failure, so a timer with id 0 is reported as 1. It is still stored under 0, which is
  // the id WinStopTimer needs.
  return idTimer == 0 ? 1 : idTimer;
}

// Prevents further timeouts; WM_TIMER messages that were already posted are not withdrawn here.
BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
  auto it = gTimers.find(std::make_pair(hwnd, idTimer));
  if (it == gTimers.end()) return FALSE;
  it->second->stop();
  it->second->deleteLater();
  gTimers.erase(it);
  return TRUE;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  if (!w) return 0;
  switch (msg) {
    // Asks the message loop of the window's queue to end and leaves the window itself in place. A
    // program that wants to close just one window must handle WM_CLOSE itself.
    case WM_CLOSE: WinPostQueueMsg(w->queue ? w->queue->hmq : PmQueryThreadQueue(), WM_QUIT, 0, 0); return 0;
    case WM_PAINT: {
      RECTL r;
      HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
      WinEndPaint(hps);
      return 0;
    }
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);
    case WM_SETWINDOWPARAMS:
      // Top-level windows show their text as the window title.
      if (w->widget && w->widget->isWindow()) w->widget->setWindowTitle(fromPm(w->text));
      return MRFROMLONG(TRUE);
    case WM_QUERYWINDOWPARAMS: return answerTextQuery(mp1, w->text);
    case WM_CHAR:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK:
    case WM_MOUSEMOVE: return toToolkit(hwnd, msg, mp1, mp2);
    default: return 0;
  }
}
