// frame.cpp: frame windows (WinCreateStdWindow) with title bar, system menu, menu bar,
// accelerator table, icon and client; the menu windows and their MM_ messages; the program's
// registered resources (menus, accelerators, strings, messages, icons).
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QResizeEvent>
#include <QStyle>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Builds a frame as a Qt widget plus one window record per control, and turns toolkit events into
// the platform's messages. WinCreateStdWindow makes the controls and the client, then formatFrame
// lays them out, as it does again on each resize and on WM_UPDATEFRAME. Menu clicks run from a
// QAction through sendMenuCommand to the frame, and FrameProc hands them to the client. The
// lookups share gRes, which keeps the program's pointer without copying, so call PmSetResources
// before creating frames that use resources and keep the tables alive; frames hold pointers into
// the accelerator tables.
const PMRESOURCES* gRes = nullptr;

// The frame's top-level widget. It decides nothing itself: a resize leads to a new layout, and a
// close request becomes a message.
class FrameWidget : public QWidget {
 public:
  FrameWidget() : QWidget(nullptr) {}

 protected:
  void resizeEvent(QResizeEvent*) override {
    WindowPtr w = fromWidget(this);
    // The layout runs only when the record found is the one this very widget is attached to.
    if (w && w->widget == this) formatFrame(w);
  }
  void closeEvent(QCloseEvent* e) override {
    // The event is refused so that Qt does not close the widget by itself. WM_CLOSE goes to
    // FrameProc, which passes it to the client if there is one, so the program decides whether the
    // window goes.
    e->ignore();
    WindowPtr w = fromWidget(this);
    if (w) WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
  }
};

// Linear search through an id table; the first entry with the id wins, and a null table counts as
// empty. Strings and messages share it.
const STRINGDEF* findString(const STRINGDEF* table, ULONG count, ULONG id) {
  if (table == nullptr) return nullptr;
  for (ULONG i = 0; i < count; i++)
    if (table[i].id == id) return &table[i];
  return nullptr;
}

// ---- menus ----

void sendMenuCommand(HWND hwndMenu, USHORT id) {
  // The menu is looked up by handle at each click, because the connected lambdas keep only the
  // handle; a menu that is gone sends nothing.
  WindowPtr m = find(hwndMenu);
  if (!m) return;
  // An id from 0x8000 up, or an item styled MIS_SYSCOMMAND, goes out as WM_SYSCOMMAND. For example
  // 0x8004 does so by its number alone, while 0x0101 becomes WM_COMMAND unless its item has that
  // style.
  bool sys = id >= 0x8000;
  for (const MenuEntry& e : m->items)
    if (e.id == id && (e.style & MIS_SYSCOMMAND)) sys = true;
  // Posted, not sent: the toolkit's trigger handling returns before the program acts on the
  // command.
  WinPostMsg(m->menuFrame, sys ? WM_SYSCOMMAND : WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

// Carries the attribute bits over to the toolkit's action. An action becomes checkable when first
// checked and stays so, which lets a later call without MIA_CHECKED remove the mark, while items
// never checked show no check box.
void applyAttr(MenuEntry& e) {
  if (e.action == nullptr) return;
  e.action->setEnabled(!(e.attr & MIA_DISABLED));
  if (e.attr & MIA_CHECKED) e.action->setCheckable(true);
  if (e.action->isCheckable()) e.action->setChecked((e.attr & MIA_CHECKED) != 0);
}

// Inserts one item into menu `m` at `pos` (MIT_END: at the end); the position, or MIT_ERROR.
LONG insertItem(const WindowPtr& m, LONG pos, USHORT style, USHORT attr, USHORT id, PCSZ text, HWND hwndSub) {
  // Only menus and menu bars can hold items. The record's items and the widget's actions are kept
  // in the same order, so a position means the same in both.
  QWidget* host = m->widget;
  if (host == nullptr || (qobject_cast<QMenu*>(host) == nullptr && qobject_cast<QMenuBar*>(host) == nullptr))
    return MIT_ERROR;
  // A negative or too large position means the end: with three items, both -1 and 7 become 3.
  if (pos < 0 || pos > (LONG)m->items.size()) pos = (LONG)m->items.size();
  MenuEntry e;
  e.id = id;
  e.style = style;
  e.attr = attr;
  e.text = text != nullptr ? text : "";
  // The action now at the position is read before the list changes, as the new one goes in front
  // of it. With three items and position 1, the old item 1 becomes item 2. Null makes insertAction
  // append.
  QAction* before = pos < (LONG)m->items.size() ? m->items[pos].action : nullptr;
  if (style & MIS_SEPARATOR) {
    e.action = new QAction(host);
    e.action->setSeparator(true);
  } else if (style & MIS_SUBMENU) {
    WindowPtr sub = find(hwndSub);
    QMenu* qm = sub ? qobject_cast<QMenu*>(sub->widget.data()) : nullptr;
    // Without a usable menu window from the caller, an empty submenu is made here, and addItems or
    // the program can fill it through hwndSub.
    if (qm == nullptr) {
      qm = new QMenu(host);
      sub = newWindow(K_MENU, WC_MENU, m->hwnd, m->hwnd, id, 0, MenuProc);
      // Submenus take the frame from their parent menu, so commands from a nested menu reach the
      // frame directly instead of climbing through the menus.
      sub->menuFrame = m->menuFrame;
      attachWidget(sub, qm);
      HWND hs = sub->hwnd;
      QObject::connect(qm, &QMenu::aboutToShow, [hs] {
        WindowPtr s = find(hs);
        // Sent synchronously while the popup is about to open, so the program can still check,
        // disable or change items before the user sees them.
        if (s) WinSendMsg(s->menuFrame, WM_INITMENU, MPFROMSHORT(s->id), MPFROMHWND(hs));
      });
    } else {
      // A submenu the program made earlier is moved under this menu and takes over its frame.
      sub->parent = m->hwnd;
      sub->menuFrame = m->menuFrame;
    }
    qm->setTitle(mnemonicText(e.text.c_str()));
    e.hwndSub = sub->hwnd;
    // The action belongs to the QMenu, not to the entry. MM_DELETEITEM therefore destroys the
    // submenu's window and does not delete this action itself.
    e.action = qm->menuAction();
  } else {
    e.action = new QAction(mnemonicText(e.text.c_str()), host);
    HWND hm = m->hwnd;
    QObject::connect(e.action, &QAction::triggered, [hm, id] { sendMenuCommand(hm, id); });
  }
  host->insertAction(before, e.action);
  m->items.insert(m->items.begin() + pos, e);
  applyAttr(m->items[pos]);
  return pos;
}

// The item `id` in menu `hwnd` (and, when `deep`, its submenus): the menu holding it and its position.
bool locate(HWND hwnd, USHORT id, bool deep, WindowPtr* where, size_t* pos) {
  // Anything but a live menu window ends the search as not found. The outputs are written only on
  // success.
  WindowPtr m = find(hwnd);
  if (!m || m->kind != K_MENU) return false;
  // This menu's own items are all compared before any submenu is entered, so with a duplicate id
  // the one nearer the top wins.
  for (size_t i = 0; i < m->items.size(); i++) {
    if (m->items[i].id == id) {
      *where = m;
      *pos = i;
      return true;
    }
  }
  if (!deep) return false;
  for (const MenuEntry& e : m->items)
    if (e.hwndSub != 0 && locate(e.hwndSub, id, true, where, pos)) return true;
  return false;
}

// Builds a menu tree from a resource table by appending each item and calling itself for the
// submenu that insertItem has just made. A null table is fine when the count is 0.
void addItems(const WindowPtr& m, const MENUDEF* items, ULONG count) {
  for (ULONG i = 0; i < count; i++) {
    const MENUDEF& d = items[i];
    USHORT style = d.afStyle;
    // An entry with sub-items is treated as a submenu even if its style lacks the bit.
    if (d.pSubItems != nullptr) style |= MIS_SUBMENU;
    LONG pos = insertItem(m, MIT_END, style, d.afAttribute, d.id, d.pszText, 0);
    if (pos >= 0 && (style & MIS_SUBMENU)) {
      WindowPtr sub = find(m->items[pos].hwndSub);
      if (sub) addItems(sub, d.pSubItems, d.cSubItems);
    }
  }
}

// The frame commands in the system menu. Their ids reach FrameProc's WM_SYSCOMMAND case, which
// carries them out.
const MENUDEF kSysItems[] = {
    {MIS_TEXT, 0, SC_RESTORE, "~Restore", nullptr, 0},     {MIS_TEXT, 0, SC_MINIMIZE, "Mi~nimize", nullptr, 0},
    {MIS_TEXT, 0, SC_MAXIMIZE, "Ma~ximize", nullptr, 0},   {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, 0, SC_CLOSE, "~Close\tAlt+F4", nullptr, 0},
};

// Chooses the window system's decoration: none for a bare frame, otherwise a title and close
// button, plus whatever the FCF_ flags ask for.
Qt::WindowFlags frameWindowFlags(ULONG fl, bool bare) {
  if (bare) return Qt::Window | Qt::FramelessWindowHint;
  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (fl & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint;
  if (fl & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
  if (fl & FCF_MAXBUTTON) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// The system menu: a button at the left of the menu bar with the frame's icon, one item
// (SC_SYSMENU) whose submenu holds the frame commands.
void addSystemMenu(const WindowPtr& f, QMenuBar* bar, const QIcon& icon) {
  // The button is a corner widget and not a menu item, so the positions of the program's own menu
  // bar items do not shift.
  auto* button = new QToolButton(bar);
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  if (!icon.isNull())
    button->setIcon(icon);
  else
    button->setText("-");
  button->setToolTip("System menu");
  // This outer menu is not popped up itself. It exists so that FID_SYSMENU has a menu window whose
  // single item SC_SYSMENU leads to the commands, while the button opens the submenu directly.
  auto* holder = new QMenu(f->widget);
  HWND sys = buildMenu(f->hwnd, f->hwnd, FID_SYSMENU, nullptr, 0, holder);
  WindowPtr sysRec = find(sys);
  const MENUDEF top[] = {{MIS_SUBMENU | MIS_TEXT, 0, SC_SYSMENU, "", kSysItems, PM_COUNT(kSysItems)}};
  addItems(sysRec, top, 1);
  WindowPtr sub = find(sysRec->items[0].hwndSub);
  if (sub) button->setMenu(qobject_cast<QMenu*>(sub->widget.data()));
  bar->setCornerWidget(button, Qt::TopLeftCorner);
  f->sysButton = button;
}

// The minimise and maximise buttons: the window system draws them; this window stands for them.
MRESULT EXPENTRY MinMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The frame control `id` of frame `f` wherever it is now (on the frame, or parked on an object
// window), or NULL.
WindowPtr frameControl(const Window& f, ULONG id) {
  // Searches by owner, not by parent: a control parked on another window changes its parent but
  // still has the frame as owner.
  for (auto& c : ownedBy(f.hwnd))
    if (c->id == id) return c;
  return WindowPtr();
}

// A control that exists but is parked elsewhere counts as absent here, which is how hiding frame
// controls works.
bool onFrame(const Window& f, ULONG id) {
  WindowPtr c = frameControl(f, id);
  return c && c->parent == f.hwnd;
}

// The room the frame's controls take around the client: menu bar on top, horizontal scroll bar
// at the bottom, vertical one at the right, each only while it is on the frame. A frame scroll
// bar takes one pixel less than SV_CXVSCROLL / SV_CYHSCROLL, as on the platform, where it lies
// over the frame's border by one pixel: programs size their frames with that width.
void frameDecoration(const Window& f, LONG* top, LONG* bottom, LONG* right) {
  *top = *bottom = *right = 0;
  // The program's menu and the system button share one bar, so it keeps its height while either of
  // them is on the frame.
  if (f.menuBar && (onFrame(f, FID_MENU) || onFrame(f, FID_SYSMENU))) *top = f.menuBar->sizeHint().height();
  if (onFrame(f, FID_HORZSCROLL)) *bottom = scrollBarExtent() - 1;
  if (onFrame(f, FID_VERTSCROLL)) *right = scrollBarExtent() - 1;
}

// Brings the widgets in line with the controls now on the frame: decoration first, then menu bar,
// scroll bars and client. It can be called repeatedly, and does nothing without a widget.
void formatFrame(const WindowPtr& f) {
  QWidget* fw = f->widget;
  if (fw == nullptr) return;
  // Bare means the title bar exists but is parked elsewhere. A frame created without FCF_TITLEBAR
  // does not become bare.
  bool bare = !onFrame(*f, FID_TITLEBAR) && frameControl(*f, FID_TITLEBAR);
  if (bare != f->bare) {
    bool shown = fw->isVisible();
    QRect g = fw->geometry();
    // Stored before the widget is touched, because setGeometry can cause a resize event that
    // enters formatFrame again; the nested call then finds no difference and does not change the
    // flags a second time.
    f->bare = bare;
    // Qt hides a widget whose window flags change, hence the saved geometry and the show
    // afterwards if it was visible.
    fw->setWindowFlags(frameWindowFlags(f->frameFlags, bare));
    fw->setGeometry(g);
    if (shown) fw->show();
  }
  LONG top, bottom, right;
  frameDecoration(*f, &top, &bottom, &right);
  int W = fw->width(), H = fw->height();
  if (f->menuBar) {
    f->menuBar->setVisible(top > 0);
    if (top > 0) f->menuBar->setGeometry(0, 0, W, (int)top);
    if (f->sysButton) f->sysButton->setVisible(onFrame(*f, FID_SYSMENU));
  }
  // With a 400 by 300 frame, top 20, bottom 15 and right 15, the horizontal bar is 385 by 15 at
  // (0, 285), the vertical one 15 by 265 at (385, 20), and the client 385 by 265 at (0, 20). The
  // corner between the bars stays free.
  WindowPtr h = frameControl(*f, FID_HORZSCROLL), v = frameControl(*f, FID_VERTSCROLL);
  if (h && h->widget) {
    h->widget->setVisible(bottom > 0);
    if (bottom > 0) h->widget->setGeometry(0, H - (int)bottom, W - (int)right, (int)bottom);
  }
  if (v && v->widget) {
    v->widget->setVisible(right > 0);
    if (right > 0) v->widget->setGeometry(W - (int)right, (int)top, (int)right, H - (int)top - (int)bottom);
  }
  WindowPtr c = find(f->client);
  if (c && c->widget) {
    // The size is held at 0 or more, as a very small frame can be less than its decoration.
    c->widget->setGeometry(0, (int)top, std::max(0, W - (int)right), std::max(0, H - (int)top - (int)bottom));
    // The toolkit holds a hidden window's resize back until it is shown; the surface follows now,
    // so that other threads never draw into one of the old size.
    if (c->kind == K_GENERIC) surfaceResized(*c, c->widget->size());
  }
}

// Attaches a menu window to an existing QMenu or QMenuBar and fills it. The frame becomes owner
// and command target, and the frame is set before the items because submenus copy it.
HWND buildMenu(HWND frame, HWND parent, ULONG id, const MENUDEF* items, ULONG count, QWidget* host) {
  WindowPtr m = newWindow(K_MENU, WC_MENU, parent, frame, id, 0, MenuProc);
  m->menuFrame = frame;
  attachWidget(m, host);
  addItems(m, items, count);
  return m->hwnd;
}

// Null when nothing is registered or the id is unknown; WinCreateStdWindow then builds an empty
// menu that the program can fill with MM_INSERTITEM.
const MENURES* findMenu(ULONG id) {
  if (gRes == nullptr || gRes->pMenus == nullptr) return nullptr;
  for (ULONG i = 0; i < gRes->cMenus; i++)
    if (gRes->pMenus[i].id == id) return &gRes->pMenus[i];
  return nullptr;
}

// The result points into the registered table, and the frame keeps that pointer.
const ACCELRES* findAccel(ULONG id) {
  if (gRes == nullptr || gRes->pAccels == nullptr) return nullptr;
  for (ULONG i = 0; i < gRes->cAccels; i++)
    if (gRes->pAccels[i].id == id) return &gRes->pAccels[i];
  return nullptr;
}

QIcon programIcon(ULONG id) {
  if (gRes == nullptr || gRes->pIcons == nullptr || gRes->cIcons == 0) return QIcon();
  // The first icon is the fallback for an unknown id. Of several entries with the same id, the
  // last one wins.
  const ICONDEF* d = &gRes->pIcons[0];
  for (ULONG i = 0; i < gRes->cIcons; i++)
    if (gRes->pIcons[i].id == id) d = &gRes->pIcons[i];
  if (d->ppszXpm != nullptr) return QIcon(QPixmap(d->ppszXpm));
  // Pixels are stored row by row from the top: with cx 16, the pixel at x 3, y 2 is element 2 * 16
  // + 3 = 35. This form is used only when the entry has no XPM data.
  if (d->pulArgb != nullptr && d->cx > 0 && d->cy > 0) {
    QImage img((int)d->cx, (int)d->cy, QImage::Format_ARGB32);
    for (LONG y = 0; y < d->cy; y++)
      for (LONG x = 0; x < d->cx; x++) img.setPixel((int)x, (int)y, (uint)d->pulArgb[y * d->cx + x]);
    return QIcon(QPixmap::fromImage(img));
  }
  return QIcon();
}

MRESULT EXPENTRY MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr m = find(hwnd);
  if (!m) return 0;
  USHORT id = SHORT1FROMMP(mp1);
  // For most item messages the high half of mp1 asks whether submenus are searched too.
  // MM_INSERTITEM carries a pointer in mp1 instead, so it uses neither of these values.
  bool deep = SHORT2FROMMP(mp1) != 0;
  WindowPtr where;
  size_t pos = 0;
  switch (msg) {
    case MM_INSERTITEM: {
      const MENUITEM* mi = (const MENUITEM*)mp1;
      if (mi == nullptr) return MRFROMLONG(MIT_ERROR);
      return MRFROMLONG(insertItem(m, mi->iPosition, mi->afStyle, mi->afAttribute, mi->id, (PCSZ)mp2, mi->hwndSubMenu));
    }
    case MM_DELETEITEM: {
      // The answer is the number of items left in the menu that held the item; when nothing is
      // found, it is this menu's unchanged count.
      if (!locate(hwnd, id, deep, &where, &pos)) return MRFROMLONG(m->items.size());
      // Copied, since erasing the entry would leave a reference to it invalid while its submenu or
      // action still has to be released.
      MenuEntry e = where->items[pos];
      where->items.erase(where->items.begin() + (long)pos);
      if (e.hwndSub != 0)
        WinDestroyWindow(e.hwndSub);
      else if (e.action != nullptr)
        delete e.action;
      return MRFROMLONG(where->items.size());
    }
    case MM_QUERYITEM: {
      MENUITEM* mi = (MENUITEM*)mp2;
      if (mi == nullptr || !locate(hwnd, id, deep, &where, &pos)) return MRFROMLONG(FALSE);
      const MenuEntry& e = where->items[pos];
      mi->iPosition = (SHORT)pos;
      mi->afStyle = e.style;
      mi->afAttribute = e.attr;
      mi->id = e.id;
      mi->hwndSubMenu = e.hwndSub;
      mi->hItem = 0;
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT: return MRFROMLONG(m->items.size());
    case MM_ITEMIDFROMPOSITION: {
      SHORT p = (SHORT)SHORT1FROMMP(mp1);
      if (p < 0 || p >= (SHORT)m->items.size()) return MRFROMLONG(MIT_ERROR);
      return MRFROMSHORT(m->items[p].id);
    }
    case MM_ITEMPOSITIONFROMID:
      if (!locate(hwnd, id, deep, &where, &pos)) return MRFROMLONG(MIT_NONE);
      return MRFROMLONG(pos);
    case MM_SETITEMATTR: {
      if (!locate(hwnd, id, deep, &where, &pos)) return MRFROMLONG(FALSE);
      USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
      MenuEntry& e = where->items[pos];
      // Only bits in the mask change. With attributes 6, mask 2 and data 1, the result is (6 & ~2)
      // | (1 & 2) = 4: bit 2 is cleared, and data bit 1 is ignored because it is outside the mask.
      e.attr = (USHORT)((e.attr & ~mask) | (data & mask));
      applyAttr(e);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR:
      if (!locate(hwnd, id, deep, &where, &pos)) return 0;
      return MRFROMSHORT(where->items[pos].attr & SHORT1FROMMP(mp2));
    case MM_SETITEMTEXT: {
      // The text messages search submenus unconditionally; in MM_QUERYITEMTEXT the high half of
      // mp1 is the buffer size, so it cannot carry that choice.
      if (!locate(hwnd, id, true, &where, &pos)) return MRFROMLONG(FALSE);
      MenuEntry& e = where->items[pos];
      e.text = mp2 != nullptr ? (PCSZ)mp2 : "";
      if (e.action != nullptr) e.action->setText(mnemonicText(e.text.c_str()));
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMTEXT:
      if (!locate(hwnd, id, true, &where, &pos)) return MRFROMLONG(copyOut("", (SHORT)SHORT2FROMMP(mp1), (char*)mp2));
      return MRFROMLONG(copyOut(where->items[pos].text, (SHORT)SHORT2FROMMP(mp1), (char*)mp2));
    case MM_QUERYITEMTEXTLENGTH:
      if (!locate(hwnd, id, true, &where, &pos)) return 0;
      return MRFROMLONG(where->items[pos].text.size());
    case MM_ISITEMVALID:
      if (!locate(hwnd, id, deep, &where, &pos)) return MRFROMLONG(FALSE);
      return MRFROMLONG(!(where->items[pos].attr & MIA_DISABLED));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The title bar's text is the frame's title.
MRESULT EXPENTRY TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr t = find(hwnd);
  WindowPtr f = t ? find(t->parent) : WindowPtr();
  // While the title bar is parked, its parent is not a frame, and the owner leads back to the
  // right one.
  if (f && f->kind != K_FRAME) f = find(t->owner);
  if (msg == WM_SETWINDOWPARAMS && f) {
    // The new text is taken from the title bar's own record, not from the message, so it must be
    // stored there before this message arrives.
    f->text = t->text;
    if (f->widget) f->widget->setWindowTitle(fromPm(f->text));
    return MRFROMLONG(TRUE);
  }
  if (msg == WM_QUERYWINDOWPARAMS) return answerTextQuery(mp1, f ? f->text : t ? t->text : std::string());
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The frame keeps little for itself: commands, menu, control and scroll messages go to the client
// and its answer is returned, or 0 without a client.
MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr f = find(hwnd);
  if (!f) return 0;
  switch (msg) {
    case WM_COMMAND:
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
    case WM_HELP:
    case WM_CONTROL: return f->client != 0 ? WinSendMsg(f->client, msg, mp1, mp2) : 0;
    case WM_SYSCOMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case SC_CLOSE: WinSendMsg(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE:
          // The frame may have no widget, so each of these commands checks first.
          if (f->widget) f->widget->showMinimized();
          break;
        case SC_MAXIMIZE:
          if (f->widget) f->widget->showMaximized();
          break;
        case SC_RESTORE:
          if (f->widget) f->widget->showNormal();
          break;
        default: break;
      }
      return 0;
    case WM_CLOSE:
      // The client decides about closing; only a frame without one falls back to the default
      // handling.
      if (f->client != 0) return WinSendMsg(f->client, WM_CLOSE, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_HSCROLL:
    case WM_VSCROLL: return f->client != 0 ? WinSendMsg(f->client, msg, mp1, mp2) : 0;
    case WM_UPDATEFRAME:
    // Programs send these after parking or returning a frame control, and the layout then follows
    // the controls' new parents.
    case WM_FORMATFRAME: formatFrame(f); return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pmi

using namespace pmi;

void PmSetResources(const PMRESOURCES* pres) { gRes = pres; }

// Null when no dialogs are registered or none has the id; the result points into the program's own
// table.
const DLGTEMPLATE* PmFindDialogTemplate(ULONG id) {
  if (gRes == nullptr || gRes->pDialogs == nullptr) return nullptr;
  for (ULONG i = 0; i < gRes->cDialogs; i++)
    if (gRes->pDialogs[i].id == id) return &gRes->pDialogs[i];
  return nullptr;
}

LONG WinLoadString(HAB, HMODULE, ULONG id, LONG cchMax, PSZ pchBuffer) {
  // A missing table, id or text all give the empty string, so the caller cannot tell them apart
  // from the result.
  const STRINGDEF* s = gRes != nullptr ? findString(gRes->pStrings, gRes->cStrings, id) : nullptr;
  return copyOut(s != nullptr && s->pszText != nullptr ? s->pszText : "", cchMax, pchBuffer);
}

LONG WinLoadMessage(HAB, HMODULE, ULONG id, LONG cchMax, PSZ pchBuffer) {
  const STRINGDEF* s = gRes != nullptr ? findString(gRes->pMessages, gRes->cMessages, id) : nullptr;
  return copyOut(s != nullptr && s->pszText != nullptr ? s->pszText : "", cchMax, pchBuffer);
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG styleClient, HMODULE, ULONG idResources, PHWND phwndClient) {
  // Widgets must be made on the GUI thread; a call from another thread fails at once and is not
  // passed over.
  if (!isGuiThread()) return NULLHANDLE;
  // Without a flags pointer the frame gets no controls at all.
  ULONG fl = pflCreateFlags != nullptr ? *pflCreateFlags : 0;
  // WS_VISIBLE is held back and applied at the very end, so the frame does not appear before its
  // controls and client are in place.
  WindowPtr f = newWindow(K_FRAME, WC_FRAME, hwndParent == 0 ? HWND_DESKTOP : hwndParent, 0, 0,
                          flStyle & ~(ULONG)WS_VISIBLE, FrameProc);
  f->text = pszTitle != nullptr ? pszTitle : "";
  f->frameFlags = fl;
  auto* fw = new FrameWidget;
  attachWidget(f, fw);
  fw->setWindowFlags(frameWindowFlags(fl, false));
  fw->setWindowTitle(fromPm(f->text));

  if (fl & FCF_TITLEBAR) newWindow(K_TITLEBAR, WC_TITLEBAR, f->hwnd, f->hwnd, FID_TITLEBAR, 0, TitleBarProc);
  if (fl & FCF_MINMAX) newWindow(K_TITLEBAR, WC_TITLEBAR, f->hwnd, f->hwnd, FID_MINMAX, 0, MinMaxProc);
  QIcon icon = (fl & FCF_ICON) ? programIcon(idResources) : QIcon();
  if (!icon.isNull()) fw->setWindowIcon(icon);
  QMenuBar* bar = nullptr;
  if (fl & (FCF_MENU | FCF_SYSMENU)) {
    bar = new QMenuBar(fw);
    bar->setNativeMenuBar(false);
    f->menuBar = bar;
  }
  if (fl & FCF_MENU) {
    const MENURES* m = findMenu(idResources);
    buildMenu(f->hwnd, f->hwnd, FID_MENU, m != nullptr ? m->pItems : nullptr, m != nullptr ? m->cItems : 0, bar);
  }
  if (fl & FCF_SYSMENU) addSystemMenu(f, bar, icon);
  if (fl & FCF_ACCELTABLE) f->accel = findAccel(idResources);
  if (fl & FCF_HORZSCROLL)
    WinCreateWindow(f->hwnd, WC_SCROLLBAR, nullptr, SBS_HORZ | WS_VISIBLE, 0, 0, 0, 0, f->hwnd, HWND_TOP,
                    FID_HORZSCROLL, nullptr, nullptr);
  if (fl & FCF_VERTSCROLL)
    WinCreateWindow(f->hwnd, WC_SCROLLBAR, nullptr, SBS_VERT | WS_VISIBLE, 0, 0, 0, 0, f->hwnd, HWND_TOP,
                    FID_VERTSCROLL, nullptr, nullptr);

  if (fl & FCF_SHELLPOSITION) {
    QScreen* s = QGuiApplication::primaryScreen();
    QRect sr = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // At most 760 by 560, centred in the usable screen area. On 1920 by 1040 starting at (0, 0),
    // the frame is placed at (580, 240); on 640 by 480 it fills the area.
    int w = std::min(760, sr.width()), h = std::min(560, sr.height());
    fw->setGeometry(sr.x() + (sr.width() - w) / 2, sr.y() + (sr.height() - h) / 2, w, h);
  }
  if (pszClientClass != nullptr) {
    HWND c = WinCreateWindow(f->hwnd, pszClientClass, nullptr, styleClient | WS_VISIBLE, 0, 0, 0, 0, f->hwnd, HWND_TOP,
                             FID_CLIENT, nullptr, nullptr);
    if (c == NULLHANDLE) {
      // A client that cannot be created takes the whole frame with it, and *phwndClient is left
      // unwritten.
      WinDestroyWindow(f->hwnd);
      return NULLHANDLE;
    }
    // Set only after creation returns, so messages the frame receives while the client is being
    // created are not forwarded to it.
    f->client = c;
  }
  formatFrame(f);
  if (phwndClient != nullptr) *phwndClient = f->client;
  if (flStyle & WS_VISIBLE) WinShowWindow(f->hwnd, TRUE);
  return f->hwnd;
}

// Picks an item as a user would, submenus included. It triggers the same action, so the command is
// only posted: TRUE means the item was picked, not that the program has handled it. Disabled
// items, separators and submenu entries give FALSE.
BOOL PmSelectMenuItem(HWND hwndMenu, USHORT id) {
  WindowPtr where;
  size_t pos = 0;
  if (!locate(hwndMenu, id, true, &where, &pos)) return FALSE;
  MenuEntry& e = where->items[pos];
  if (e.action == nullptr || !e.action->isEnabled() || (e.style & (MIS_SEPARATOR | MIS_SUBMENU))) return FALSE;
  e.action->trigger();
  return TRUE;
}
