// ctl_static.cpp: the static control class -- text (with DT_* alignment and word break), group box,
// icon and half-tone rectangle.
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Text without the mnemonic marks, for statics.
QString plainText(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '~') t += c;
  return fromPm(t);
}

// Only WM_SETWINDOWPARAMS is handled here: the text held in the window record is copied into the
// widget. A half-tone rectangle is a plain QFrame, so it matches neither cast and simply reports
// success.
MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SETWINDOWPARAMS) {
    WindowPtr w = find(hwnd);
    if (!w || !w->widget) return 0;
    if (auto* l = qobject_cast<QLabel*>(w->widget.data()))
      l->setText(plainText(w->text));
    else if (auto* g = qobject_cast<QGroupBox*>(w->widget.data()))
      g->setTitle(plainText(w->text));
    return MRFROMLONG(TRUE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Centre is tested before right and vertical centre before bottom, so the first of each pair wins
// when both bits are set. With no flag the text sits at the top left.
Qt::Alignment alignmentOf(ULONG style) {
  Qt::Alignment a = Qt::AlignLeft;
  if (style & DT_CENTER)
    a = Qt::AlignHCenter;
  else if (style & DT_RIGHT)
    a = Qt::AlignRight;
  if (style & DT_VCENTER)
    a |= Qt::AlignVCenter;
  else if (style & DT_BOTTOM)
    a |= Qt::AlignBottom;
  else
    a |= Qt::AlignTop;
  return a;
}

QWidget* makeStatic(const WindowPtr& w, QWidget* parent, PVOID) {
  ULONG kind = w->style & 0x000f;
  if (kind == SS_GROUPBOX) {
    auto* g = new QGroupBox(plainText(w->text), parent);
    // The group box goes behind its existing siblings, so it does not cover controls created
    // before it.
    g->lower();
    return g;
  }
  if (kind == SS_HALFTONERECT) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    return f;
  }
  auto* l = new QLabel(parent);
  if (kind == SS_ICON) {
    ULONG id = 0;
    // The text "#12" gives id 12; text without the leading mark, or the mark alone, leaves id 0.
    if (w->text.size() > 1 && w->text[0] == '#') id = strtoul(w->text.c_str() + 1, nullptr, 10);
    QIcon icon = programIcon(id);
    l->setPixmap(icon.pixmap(32, 32));
    l->setAlignment(Qt::AlignCenter);
    return l;
  }
  l->setText(plainText(w->text));
  l->setAlignment(alignmentOf(w->style));
  l->setWordWrap((w->style & DT_WORDBREAK) != 0);
  // Without this the label would guess the format and could render text that looks like markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

const ControlClass kStaticClass = {WC_STATIC, K_STATIC, StaticProc, makeStatic};
}  // namespace pmi
