// dialog.cpp: dialogs built from templates (modal and modeless, their modal loop, dismissal and
// default procedure), message boxes, the alarm, the test responder and window images.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <chrono>
#include <cmath>
#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Builds dialogs from templates, runs them until they are dismissed, and shows message boxes.
// Creation makes the dialog widget, then the items, then sends WM_INITDLG; WinProcessDlg shows the
// dialog and loops until WinDismissDlg has stored a result and set the dismissed flag. When a
// responder is set, running dialogs, message boxes and alarms are reported to it instead of
// waiting for a user. The last functions read pictures, positions and pixels back from the toolkit
// widgets.
PFNPMRESPONDER gResponder = nullptr;
PVOID gResponderUser = nullptr;

class DialogWidget : public QDialog {
 public:
  explicit DialogWidget(QWidget* parent) : QDialog(parent) {}

  // QDialog calls this for the Escape key. The base method is not called, so the dialog stays open
  // and its procedure decides what the cancel command does.
  void reject() override {
    WindowPtr w = fromWidget(this);
    if (w) WinPostMsg(w->hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps the toolkit from closing the dialog by itself. The procedure gets
    // WM_CLOSE, which WinDefDlgProc turns into a posted cancel command.
    e->ignore();
    WindowPtr w = fromWidget(this);
    if (w) WinSendMsg(w->hwnd, WM_CLOSE, 0, 0);
  }
};

// Gives the top-level widget that holds the window, so a child control may be named as owner too.
// The result is null when the handle has no window or no widget.
QWidget* topWidgetOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return nullptr;
  return w->widget->window();
}

// Single-line controls need the toolkit's height at least; they grow about their middle.
void fitHeight(const WindowPtr& c) {
  if (!c || !c->widget) return;
  if (c->kind != K_BUTTON && c->kind != K_ENTRY) return;
  LONG need = c->widget->sizeHint().height();
  if (need <= c->cy) return;
  // Half of the growth goes to each side: a control with cy 14 that needs 24 moves by 5 and
  // becomes 24 high.
  c->y -= (need - c->cy) / 2;
  c->cy = need;
  placeWidget(*c);
}

// How much wider the dialog units must be so that every button and one-line text fits its box.
double widthScale(const DLGTEMPLATE* t, double duX, QWidget* host) {
  // One factor serves the whole dialog, so the items keep their proportions. A button 40 units
  // wide at 2 pixels a unit has 80 pixels; if it needs 100, the factor becomes 1.25. It never
  // falls below 1.
  double scale = 1.0;
  for (ULONG i = 0; i < t->cItems; i++) {
    const DLGITEM& it = t->pItems[i];
    // The width is a divisor below, so items without a positive width must be left out.
    if (it.pszClass == nullptr || it.pszText == nullptr || it.cx <= 0) continue;
    int need = 0;
    if (strcmp(it.pszClass, WC_BUTTON) == 0 && (it.flStyle & 0x000f) == BS_PUSHBUTTON) {
      // The probe is a child of the dialog so that it is measured in the dialog's style and font;
      // it is gone at the end of the block.
      QPushButton probe(mnemonicText(it.pszText), host);
      need = probe.sizeHint().width();
    } else if (strcmp(it.pszClass, WC_STATIC) == 0 && (it.flStyle & 0x000f) == SS_TEXT &&
               !(it.flStyle & DT_WORDBREAK)) {
      std::string plain;
      for (const char* c = it.pszText; *c != '\0'; c++)
        if (*c != '~') plain += *c;
      need = host->fontMetrics().horizontalAdvance(fromPm(plain)) + 2;
    }
    scale = std::max(scale, need / (it.cx * duX));
  }
  // The cap keeps one very long text from stretching the dialog beyond twice its width; such a
  // text may still not fit.
  return std::min(scale, 2.0);
}

HWND createDialog(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* t, PVOID pCreateParams,
                  bool show) {
  // WinDlgBox passes its template lookup on unchecked, so the null test here also covers an
  // unknown dialog id.
  if (t == nullptr || !isGuiThread()) return NULLHANDLE;
  QWidget* ownerTop = topWidgetOf(hwndOwner);
  if (ownerTop == nullptr) ownerTop = topWidgetOf(hwndParent);
  // WS_VISIBLE is taken out of the window's style because showing is decided at the end, from the
  // template's own style. Without a procedure the dialog runs on WinDefDlgProc.
  WindowPtr d = newWindow(K_DIALOG, "#pm.dialog", hwndParent == 0 ? HWND_DESKTOP : hwndParent, hwndOwner, t->id,
                          t->flStyle & ~(ULONG)WS_VISIBLE, pfnDlgProc != nullptr ? pfnDlgProc : WinDefDlgProc);
  d->text = t->pszTitle != nullptr ? t->pszTitle : "";
  d->templateId = t->id;
  auto* dw = new DialogWidget(ownerTop);
  attachWidget(d, dw);
  dw->setWindowTitle(fromPm(d->text));
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (t->flCreateFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint;
  dw->setWindowFlags(flags);
  QFontMetrics fm(dw->font());
  // A horizontal unit is a quarter of the average character width, a vertical one an eighth of the
  // font height. With a font 8 wide and 16 high both are 2 pixels, so an item of 50 by 14 units
  // becomes 100 by 28, before any widening.
  d->duX = fm.averageCharWidth() / 4.0;
  // widthScale measures against the unscaled unit, so duX must already be set. Dialog and item
  // widths are computed only after this, so they all widen together.
  d->duX *= widthScale(t, d->duX, dw);
  d->duY = fm.height() / 8.0;
  int width = (int)std::lround(t->cx * d->duX), height = (int)std::lround(t->cy * d->duY);
  if (t->flCreateFlags & FCF_SIZEBORDER)
    dw->resize(width, height);
  else
    dw->setFixedSize(width, height);

  HWND first = 0, firstTab = 0;
  for (ULONG i = 0; i < t->cItems; i++) {
    const DLGITEM& it = t->pItems[i];
    LONG x = std::lround(it.x * d->duX), y = std::lround(it.y * d->duY);
    LONG cx = std::lround(it.cx * d->duX), cy = std::lround(it.cy * d->duY);
    HWND c = WinCreateWindow(d->hwnd, it.pszClass, it.pszText, it.flStyle, x, y, cx, cy, d->hwnd, HWND_TOP, it.id,
                             (PVOID)it.pCtlData, nullptr);
    // An item that cannot be created is passed over and the dialog opens without it.
    if (c == NULLHANDLE) continue;
    fitHeight(find(c));
    if (first == 0) first = c;
    // The first tab stop in template order gets the focus; if there is none, the first item
    // created does.
    if (firstTab == 0 && (it.flStyle & WS_TABSTOP)) firstTab = c;
  }
  QRect over = ownerTop != nullptr ? ownerTop->geometry() : QRect();
  if (!over.isValid()) {
    QScreen* s = QGuiApplication::primaryScreen();
    over = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  }
  // Centres the dialog over its owner, or over the screen without one. For an owner at x 100 and
  // 800 wide, a dialog 300 wide goes to x 350.
  dw->move(over.x() + (over.width() - dw->width()) / 2, over.y() + (over.height() - dw->height()) / 2);

  HWND focus = firstTab != 0 ? firstTab : first;
  HWND hwnd = d->hwnd;
  MRESULT r = WinSendMsg(hwnd, WM_INITDLG, MPFROMHWND(focus), pCreateParams);
  // The procedure may have destroyed the dialog while handling WM_INITDLG, so the handle is looked
  // up again before further use.
  if (!find(hwnd)) return NULLHANDLE;
  // A result of zero asks for the default focus; with any other result the focus is left as the
  // procedure set it.
  if (r == 0 && focus != 0) WinSetFocus(HWND_DESKTOP, focus);
  // A dialog dismissed during WM_INITDLG must not appear. WinDlgBox passes show as false because
  // WinProcessDlg shows the dialog itself.
  if (show && (t->flStyle & WS_VISIBLE) && !d->dismissed) dw->show();
  return hwnd;
}

// Handles one posted message without waiting; false when there is none (or WM_QUIT is next).
bool dispatchOne() {
  QMSG m;
  // The message is first looked at without removing it, so that WM_QUIT stays in the queue for the
  // loop outside.
  if (!WinPeekMsg(0, &m, 0, 0, 0, PM_NOREMOVE) || m.msg == WM_QUIT) return false;
  WinPeekMsg(0, &m, 0, 0, 0, PM_REMOVE);
  WinDispatchMsg(0, &m);
  return true;
}

// The answer used when a responder returns 0 for a message box: the first button of the set, for
// example MBID_YES for MB_YESNOCANCEL.
ULONG firstButton(ULONG style) {
  switch (style & 0x000f) {
    case MB_OKCANCEL: return MBID_OK;
    case MB_RETRYCANCEL: return MBID_RETRY;
    case MB_ABORTRETRYIGNORE: return MBID_ABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL: return MBID_YES;
    case MB_CANCEL: return MBID_CANCEL;
    case MB_ENTER:
    case MB_ENTERCANCEL: return MBID_ENTER;
    default: return MBID_OK;
  }
}

}  // namespace

bool haveResponder() { return gResponder != nullptr; }

ULONG respond(const PMRESPONSE& r) { return gResponder != nullptr ? gResponder(&r, gResponderUser) : 0; }

}  // namespace pmi

using namespace pmi;

// A null function switches the responder off, and dialogs wait for the user again. The user
// pointer is handed to each call unchanged.
void PmSetResponder(PFNPMRESPONDER pfn, PVOID pUser) {
  gResponder = pfn;
  gResponderUser = pUser;
}

HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* pTemplate,
                  PVOID pCreateParams) {
  return createDialog(hwndParent, hwndOwner, pfnDlgProc, pTemplate, pCreateParams, true);
}

// The template is looked up before anything is created, so an unknown id leaves an error text as
// well as a null handle. The module argument is not used.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg, PVOID pCreateParams) {
  if (PmFindDialogTemplate(idDlg) == nullptr) {
    setLastError(PMERR_RESOURCE_NOT_FOUND, "The dialog template %lu was not found.", (unsigned long)idDlg);
    return NULLHANDLE;
  }
  return createDialog(hwndParent, hwndOwner, pfnDlgProc, PmFindDialogTemplate(idDlg), pCreateParams, true);
}

// A dialog owned by the desktop (or by nobody) leaves the program's other windows usable;
// one owned by a window keeps the user in it until it is dismissed.
static Qt::WindowModality modalityOf(const Window& d) {
  return (d.owner == 0 || d.owner == HWND_DESKTOP) ? Qt::NonModal : Qt::ApplicationModal;
}

ULONG WinProcessDlg(HWND hwndDlg) {
  WindowPtr d = find(hwndDlg);
  if (!d || d->kind != K_DIALOG) return DID_ERROR;
  // The procedure may have dismissed the dialog during WM_INITDLG; its result is returned without
  // showing anything.
  if (d->dismissed) return d->result;
  // The guarded pointer turns null if the widget is deleted while the loop runs, which the
  // clean-up at the end tests for.
  QPointer<QWidget> dw = d->widget;
  if (dw) {
    // The toolkit takes a new modality only when the window is shown again.
    if (dw->windowModality() != modalityOf(*d)) {
      dw->hide();
      dw->setWindowModality(modalityOf(*d));
    }
    dw->show();
    if (QGuiApplication::platformName() != "offscreen") {
      dw->raise();
      dw->activateWindow();
    }
  }
  if (haveResponder()) {
    PMRESPONSE r{};
    // A record for this handle marks the dialog as a file dialog, and the responder is told so
    // through the kind.
    r.pData = fileDialogRecord(hwndDlg);
    r.kind = r.pData != nullptr ? PMR_FILEDLG : PMR_DIALOG;
    r.hwnd = hwndDlg;
    r.hwndOwner = d->owner;
    r.id = d->templateId;
    r.pszTitle = d->text.c_str();
    r.style = d->style;
    if (respond(r) == PMR_KEEPRUNNING) {
      // The dialog waits for other threads' work: its loop runs until it is dismissed, for a
      // bounded time.
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      modalLoop([&] { return d->dismissed || std::chrono::steady_clock::now() > until; });
    }
    // Works off what the responder set going: calls sent from other threads come first, then one
    // posted message a round. It stops at dismissal or when nothing is left, and the limit of
    // 100000 rounds ends it even if messages keep posting new ones.
    for (int i = 0; i < 100000 && !d->dismissed && (runSentCalls() > 0 || dispatchOne()); i++) {
    }
    // With no work left nothing would dismiss the dialog any more, so it ends with DID_ERROR
    // instead of hanging.
    if (!d->dismissed) {
      d->dismissed = true;
      d->result = DID_ERROR;
    }
  } else if (!modalLoop([&] { return d->dismissed; })) {
    d->dismissed = true;
    d->result = DID_ERROR;
  }
  if (dw) {
    dw->hide();
    // The dialog is hidden here, not destroyed. Clearing the modality keeps a later plain show
    // from blocking the other windows.
    dw->setWindowModality(Qt::NonModal);
  }
  return d->result;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg, PVOID pCreateParams) {
  HWND hwnd = createDialog(hwndParent, hwndOwner, pfnDlgProc, PmFindDialogTemplate(idDlg), pCreateParams, false);
  if (hwnd == NULLHANDLE) return DID_ERROR;
  ULONG result = WinProcessDlg(hwnd);
  // The procedure may already have destroyed the dialog, hence the second lookup. The result was
  // taken before the window goes.
  if (find(hwnd)) WinDestroyWindow(hwnd);
  return result;
}

// Stores the result, sets the flag that the loop in WinProcessDlg watches, and hides the widget.
// The window itself lives on until it is destroyed, so its items can still be queried.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  WindowPtr d = find(hwndDlg);
  if (!d || d->kind != K_DIALOG) return FALSE;
  d->dismissed = true;
  d->result = usResult;
  if (d->widget) d->widget->hide();
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr d = find(hwndDlg);
  if (!d) return 0;
  switch (msg) {
    // Whatever its id, a command that reaches this default dismisses the dialog with that id as
    // the result. A procedure must handle itself the commands that should leave the dialog open.
    case WM_COMMAND: WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1)); return 0;
    case WM_CLOSE:
      // Closing is passed on as a cancel command, so the dialog's own WM_COMMAND code sees it
      // first.
      WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return 0;
    // FALSE for WM_INITDLG lets createDialog set the default focus.
    case WM_INITDLG:
    case WM_PAINT: return MRFROMLONG(FALSE);
    default: return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
  }
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  return (ULONG)WinQueryWindowText(WinWindowFromID(hwndDlg, idItem), cchBufferMax, pchBuffer);
}

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) {
  PM_ON_GUI_THREAD(WinMessageBox(hwndParent, hwndOwner, pszText, pszCaption, idWindow, flStyle));
  if (haveResponder()) {
    PMRESPONSE r{};
    r.kind = PMR_MESSAGEBOX;
    r.hwnd = hwndParent;
    r.hwndOwner = hwndOwner;
    r.id = idWindow;
    r.pszText = pszText != nullptr ? pszText : "";
    r.pszTitle = pszCaption != nullptr ? pszCaption : "";
    r.style = flStyle;
    ULONG answer = respond(r);
    // A responder that returns 0 has made no choice, so the first button counts as pressed.
    return answer != 0 ? answer : firstButton(flStyle);
  }
  QWidget* owner = topWidgetOf(hwndOwner);
  QMessageBox box(owner);
  box.setWindowTitle(fromPm(pszCaption));
  box.setText(fromPm(pszText));
  box.setTextFormat(Qt::PlainText);
  // The style packs two choices: these four bits pick the icon, the lowest four the set of
  // buttons.
  switch (flStyle & 0x00f0) {
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    default: break;
  }
  struct Btn {
    ULONG id;
    const char* text;
    QMessageBox::ButtonRole role;
  };
  std::vector<Btn> buttons;
  switch (flStyle & 0x000f) {
    case MB_OKCANCEL:
      buttons = {{MBID_OK, "OK", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{MBID_RETRY, "Retry", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{MBID_ABORT, "Abort", QMessageBox::RejectRole},
                 {MBID_RETRY, "Retry", QMessageBox::AcceptRole},
                 {MBID_IGNORE, "Ignore", QMessageBox::AcceptRole}};
      break;
    case MB_YESNO: buttons = {{MBID_YES, "Yes", QMessageBox::YesRole}, {MBID_NO, "No", QMessageBox::NoRole}}; break;
    case MB_YESNOCANCEL:
      buttons = {{MBID_YES, "Yes", QMessageBox::YesRole},
                 {MBID_NO, "No", QMessageBox::NoRole},
                 {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
      break;
    case MB_CANCEL: buttons = {{MBID_CANCEL, "Cancel", QMessageBox::RejectRole}}; break;
    case MB_ENTER: buttons = {{MBID_ENTER, "Enter", QMessageBox::AcceptRole}}; break;
    case MB_ENTERCANCEL:
      buttons = {{MBID_ENTER, "Enter", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
      break;
    default: buttons = {{MBID_OK, "OK", QMessageBox::AcceptRole}}; break;
  }
  std::vector<QPushButton*> made;
  // made and buttons share their indexes, which the default button and the result lookup rely on.
  // The toolkit may place the buttons in another order on screen.
  for (const Btn& b : buttons) made.push_back(box.addButton(b.text, b.role));
  // An index past the end is ignored: MB_DEFBUTTON3 with OK and Cancel gives 2 for two buttons,
  // and no default is set here.
  size_t def = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
  if (def < made.size()) box.setDefaultButton(made[def]);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  // show returns at once, so this loop is what holds the caller until the box is hidden.
  modalLoop([&] { return !box.isVisible(); });
  for (size_t i = 0; i < made.size(); i++)
    if (box.clickedButton() == made[i]) return buttons[i].id;
  // Closed without a button: the cancelling one when there is one.
  for (const Btn& b : buttons)
    if (b.id == MBID_CANCEL) return MBID_CANCEL;
  return buttons.front().id;
}

BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType) {
  PM_ON_GUI_THREAD(WinAlarm(hwndDesktop, rgfType));
  if (haveResponder()) {
    PMRESPONSE r{};
    r.kind = PMR_ALARM;
    r.style = rgfType;
    // The alarm needs no answer, so the responder's result is dropped.
    respond(r);
    return TRUE;
  }
  if (isGuiThread()) QApplication::beep();
  return TRUE;
}

BOOL PmSaveWindowImage(HWND hwnd, PCSZ pszPngFile) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || pszPngFile == nullptr || !isGuiThread()) return FALSE;
  QPixmap pm = w->widget->grab();
  return pm.save(QString::fromLocal8Bit(pszPngFile), "PNG") ? TRUE : FALSE;
}

BOOL PmQueryToolkitRect(HWND hwnd, PRECTL prcl) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || prcl == nullptr) return FALSE;
  QRect r = w->widget->geometry();
  prcl->xLeft = r.x();
  prcl->yTop = r.y();
  // Right and bottom lie one past the last pixel: x 10 and width 50 give 60. The rectangle keeps
  // the toolkit's coordinates, with y growing downwards.
  prcl->xRight = r.x() + r.width();
  prcl->yBottom = r.y() + r.height();
  return TRUE;
}

LONG PmQueryWindowPel(HWND hwnd, LONG x, LONG y) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || !isGuiThread()) return -1;
  QImage img = w->widget->grab().toImage();
  // The caller counts y from the bottom, the image from the top: in an image 100 high, y 0 reads
  // row 99.
  int qx = (int)x, qy = (int)(img.height() - 1 - y);
  if (qx < 0 || qy < 0 || qx >= img.width() || qy >= img.height()) return -1;
  // Masking off the alpha byte leaves red, green and blue in 24 bits, so a colour cannot be
  // mistaken for the -1 that reports failure.
  return (LONG)(img.pixel(qx, qy) & 0xffffffu);
}
