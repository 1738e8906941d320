// ctl_entry.cpp: the entry field class -- one line of text with a limit (32 until EM_SETTEXTLIMIT),
// selection, read-only and hidden input; EN_CHANGE, EN_SETFOCUS and EN_KILLFOCUS to the owner.
#include <QLineEdit>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Tells the owner when the field gains or loses the focus.
class EntryWidget : public QLineEdit {
 public:
  EntryWidget(const QString& text, QWidget* parent, HWND hwnd) : QLineEdit(text, parent), hwnd_(hwnd) {}

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    notifyOwner(hwnd_, EN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    notifyOwner(hwnd_, EN_KILLFOCUS);
  }

 private:
  HWND hwnd_;
};

MRESULT EXPENTRY EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  QLineEdit* e = w ? qobject_cast<QLineEdit*>(w->widget.data()) : nullptr;
  if (e == nullptr) return 0;
  switch (msg) {
    case EM_SETTEXTLIMIT: e->setMaxLength(std::max<int>(SHORT1FROMMP(mp1), 1)); return MRFROMLONG(TRUE);
    case EM_QUERYCHANGED: {
      BOOL changed = e->isModified();
      e->setModified(false);
      return MRFROMLONG(changed);
    }
    case EM_SETSEL: {
      int first = SHORT1FROMMP(mp1), last = SHORT2FROMMP(mp1);
      e->setSelection(first, last - first);
      return MRFROMLONG(TRUE);
    }
    case EM_QUERYSEL:
      return MRFROM2SHORT(e->selectionStart() < 0 ? e->cursorPosition() : e->selectionStart(),
                          e->selectionStart() < 0 ? e->cursorPosition() : e->selectionEnd());
    case EM_SETREADONLY: {
      BOOL old = e->isReadOnly();
      e->setReadOnly(mp1 != 0);
      return MRFROMLONG(old);
    }
    case WM_SETWINDOWPARAMS: e->setText(fromPm(w->text)); return MRFROMLONG(TRUE);
    case WM_QUERYWINDOWPARAMS: return answerTextQuery(mp1, toPm(e->text()));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeEntry(const WindowPtr& w, QWidget* parent, PVOID) {
  auto* e = new EntryWidget(fromPm(w->text), parent, w->hwnd);
  if (w->style & ES_CENTER)
    e->setAlignment(Qt::AlignHCenter);
  else if (w->style & ES_RIGHT)
    e->setAlignment(Qt::AlignRight);
  e->setReadOnly((w->style & ES_READONLY) != 0);
  if (w->style & ES_UNREADABLE) e->setEchoMode(QLineEdit::Password);
  e->setMaxLength(32);  // the platform's default limit; EM_SETTEXTLIMIT raises it
  HWND h = w->hwnd;
  QObject::connect(e, &QLineEdit::textChanged, [h] { notifyOwner(h, EN_CHANGE); });
  return e;
}

}  // namespace

const ControlClass kEntryClass = {WC_ENTRYFIELD, K_ENTRY, EntryProc, makeEntry};
}  // namespace pmi
