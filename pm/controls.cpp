// controls.cpp: what the control classes share -- the table of classes (each class has one record
// and a file of its own, ctl_*.cpp), their creation, notifications to the owner, the answer to a
// text query, and the 8-bit text helpers.
#include <QWidget>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {

QString fromPm(PCSZ s) { return s == nullptr ? QString() : QString::fromLatin1(s); }
QString fromPm(const std::string& s) { return QString::fromLatin1(s.data(), (qsizetype)s.size()); }
std::string toPm(const QString& s) {
  QByteArray b = s.toLatin1();
  return std::string(b.constData(), (size_t)b.size());
}

QString mnemonicText(PCSZ s) {
  QString out;
  if (s == nullptr) return out;
  for (const char* p = s; *p != '\0'; p++) {
    if (*p == '~')
      out += '&';
    else if (*p == '&')
      out += "&&";
    else
      out += QChar((uchar)*p);
  }
  return out;
}

LONG copyOut(const std::string& s, LONG cchMax, char* buf) {
  if (buf == nullptr || cchMax <= 0) return 0;
  size_t n = std::min(s.size(), (size_t)(cchMax - 1));
  memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return (LONG)n;
}

void notifyOwner(HWND hwnd, USHORT code, MPARAM data) { notifyOwnerWith(hwnd, code, data ? data : MPFROMHWND(hwnd)); }

MRESULT notifyOwnerWith(HWND hwnd, USHORT code, MPARAM data) {
  WindowPtr w = find(hwnd);
  if (!w) return 0;
  HWND to = w->owner != 0 ? w->owner : w->parent;
  return WinSendMsg(to, WM_CONTROL, MPFROM2SHORT(w->id, code), data);
}

MRESULT answerTextQuery(MPARAM mp1, const std::string& text) {
  PWNDPARAMS p = (PWNDPARAMS)mp1;
  if (p == nullptr) return MRFROMLONG(FALSE);
  if (p->fsStatus & WPM_TEXT)
    p->cchText = (ULONG)copyOut(text, (LONG)p->cchText, p->pszText);
  else if (p->fsStatus & WPM_CCHTEXT)
    p->cchText = (ULONG)text.size();
  return MRFROMLONG(TRUE);
}

int insertPosition(SHORT where, int count, const std::function<QString(int)>& textAt, const QString& text) {
  if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
    int at = 0;
    while (at < count) {
      int c = QString::compare(textAt(at), text, Qt::CaseInsensitive);
      if (where == LIT_SORTASCENDING ? c > 0 : c < 0) break;
      at++;
    }
    return at;
  }
  return (where < 0 || where > count) ? count : where;
}

namespace {

// Every control class; a new class adds its record here and its file beside this one.
const ControlClass* const kClasses[] = {
    &kListBoxClass, &kMleClass,       &kEntryClass,  &kButtonClass,
    &kStaticClass,  &kScrollBarClass, &kSliderClass, &kComboBoxClass,
};

}  // namespace

const ControlClass* findControlClass(PCSZ cls) {
  for (const ControlClass* c : kClasses)
    if (strcmp(c->name, cls) == 0) return c;
  return nullptr;
}

PFNWP builtinProc(PCSZ cls, Kind* kind) {
  if (const ControlClass* c = findControlClass(cls)) {
    *kind = c->kind;
    return c->proc;
  }
  struct Entry {
    PCSZ name;
    Kind kind;
    PFNWP proc;
  };
  static const Entry frameParts[] = {
      {WC_FRAME, K_FRAME, FrameProc}, {WC_MENU, K_MENU, MenuProc}, {WC_TITLEBAR, K_TITLEBAR, TitleBarProc}};
  for (const Entry& e : frameParts) {
    if (strcmp(e.name, cls) == 0) {
      *kind = e.kind;
      return e.proc;
    }
  }
  return nullptr;
}

bool createControl(const WindowPtr& w, QWidget* parent, PVOID pCtlData) {
  const ControlClass* c = findControlClass(w->cls.c_str());
  if (c == nullptr) return false;  // frames and menus are made by WinCreateStdWindow
  QWidget* q = c->create(w, parent, pCtlData);
  if (q == nullptr) return false;
  if (w->style & WS_TABSTOP) q->setFocusPolicy(Qt::StrongFocus);
  attachWidget(w, q);
  return true;
}

}  // namespace pmi
