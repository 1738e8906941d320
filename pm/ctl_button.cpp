// ctl_button.cpp: the button class -- push buttons (WM_COMMAND to the owner), check boxes and
// radio buttons (WM_CONTROL BN_CLICKED), their check state and the default button.
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include "pm/pmint.h"

namespace pmi {
namespace {

// The window is looked up by handle at each press, so a press after it is gone does nothing.
// Without an owner, the parent is told.
void pressButton(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w) return;
  ULONG kind = w->style & 0x000f;
  HWND to = w->owner != 0 ? w->owner : w->parent;
  // A push button's command is posted, so the press returns before the owner acts on it; the other
  // kinds send BN_CLICKED and wait for the owner.
  if (kind == BS_PUSHBUTTON) {
    WinPostMsg(to, WM_COMMAND, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  } else {
    WinSendMsg(to, WM_CONTROL, MPFROM2SHORT(w->id, BN_CLICKED), MPFROMHWND(hwnd));
  }
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return 0;
  QAbstractButton* b = qobject_cast<QAbstractButton*>(w->widget.data());
  switch (msg) {
    case BM_CLICK:
      // click() changes the check state and emits clicked, which reaches pressButton through the
      // connection made in makeButton; calling pressButton here too would notify the owner twice.
      if (b != nullptr && b->isCheckable())
        b->click();
      else
        pressButton(hwnd);
      return MRFROMLONG(TRUE);
    case BM_QUERYCHECK: return MRFROMLONG(b != nullptr && b->isChecked() ? 1 : 0);
    case BM_SETCHECK: {
      LONG old = b != nullptr && b->isChecked() ? 1 : 0;
      // setChecked does not emit clicked, so a state set by message sends no BN_CLICKED.
      if (b != nullptr) b->setChecked(SHORT1FROMMP(mp1) != 0);
      return MRFROMLONG(old);
    }
    case BM_SETDEFAULT:
      if (auto* p = qobject_cast<QPushButton*>(w->widget.data())) p->setDefault(mp1 != 0);
      return MRFROMLONG(TRUE);
    case WM_SETWINDOWPARAMS:
      // The text comes from the window record, not the message, so w->text must already be
      // updated; "~Save" becomes "&Save" for Qt.
      if (b != nullptr) b->setText(mnemonicText(w->text.c_str()));
      return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeButton(const WindowPtr& w, QWidget* parent, PVOID) {
  ULONG kind = w->style & 0x000f;
  HWND h = w->hwnd;
  QAbstractButton* b = nullptr;
  if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
    b = new QCheckBox(mnemonicText(w->text.c_str()), parent);
  } else if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
    b = new QRadioButton(mnemonicText(w->text.c_str()), parent);
  } else {
    auto* p = new QPushButton(mnemonicText(w->text.c_str()), parent);
    p->setDefault((w->style & BS_DEFAULT) != 0);
    p->setAutoDefault(qobject_cast<QDialog*>(parent) != nullptr);
    b = p;
  }
  // Capturing the handle instead of w makes each click look the window up again.
  QObject::connect(b, &QAbstractButton::clicked, [h] { pressButton(h); });
  return b;
}

}  // namespace

const ControlClass kButtonClass = {WC_BUTTON, K_BUTTON, ButtonProc, makeButton};
}  // namespace pmi
