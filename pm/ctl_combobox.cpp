// ctl_combobox.cpp: the combination box class -- an entry field (CBS_DROPDOWN) or a fixed text
// (CBS_DROPDOWNLIST) over a list of choices that takes the list-box messages; CBN_EFCHANGE when the
// text changes and CBN_LBSELECT when another line is selected.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "pm/pmint.h"

namespace pmi {
namespace {

// The list-box messages on the box's list; `handled` is false for any other message.
MRESULT listMessage(QComboBox* b, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
  SHORT index = (SHORT)SHORT1FROMMP(mp1);
  bool valid = index >= 0 && index < b->count();
  *handled = true;
  switch (msg) {
    case LM_QUERYITEMCOUNT: return MRFROMLONG(b->count());
    case LM_INSERTITEM: {
      QString text = fromPm((PCSZ)mp2);
      int at = insertPosition(
          index, b->count(), [b](int i) { return b->itemText(i); }, text);
      if (b->currentIndex() >= 0) {
        b->insertItem(at, text);
        return shortResult(at);
      }
      // The toolkit selects the first line put into an empty box; inserting selects nothing here.
      QSignalBlocker quiet(b);
      QString typed = b->currentText();
      b->insertItem(at, text);
      b->setCurrentIndex(-1);
      if (b->isEditable()) b->setEditText(typed);
      return shortResult(at);
    }
    case LM_DELETEITEM:
      if (valid) b->removeItem(index);
      return MRFROMLONG(b->count());
    case LM_DELETEALL: b->clear(); return MRFROMLONG(TRUE);
    case LM_SELECTITEM:
      if (index == LIT_NONE || (valid && mp2 == 0 && b->currentIndex() == index))
        b->setCurrentIndex(-1);
      else if (valid && mp2 != 0)
        b->setCurrentIndex(index);
      else
        return MRFROMLONG(FALSE);
      return MRFROMLONG(TRUE);
    case LM_QUERYSELECTION:
      // One line at most is selected: asked for the one after it, there is none.
      return shortResult(index == LIT_FIRST && b->currentIndex() >= 0 ? b->currentIndex() : LIT_NONE);
    case LM_SETITEMTEXT:
      if (!valid) return MRFROMLONG(FALSE);
      b->setItemText(index, fromPm((PCSZ)mp2));
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMTEXTLENGTH: return valid ? MRFROMLONG(b->itemText(index).size()) : shortResult(LIT_ERROR);
    case LM_QUERYITEMTEXT:
      return MRFROMLONG(
          copyOut(valid ? toPm(b->itemText(index)) : std::string(), (SHORT)SHORT2FROMMP(mp1), (char*)mp2));
    case LM_SETITEMHANDLE:
      if (!valid) return MRFROMLONG(FALSE);
      b->setItemData(index, QVariant((qulonglong)(ULONG_PTR)mp2));
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMHANDLE: return valid ? (MRESULT)(ULONG_PTR)b->itemData(index).toULongLong() : 0;
    default: *handled = false; return 0;
  }
}

MRESULT EXPENTRY ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  QComboBox* b = widgetOf<QComboBox>(hwnd);
  if (!w || b == nullptr) return 0;
  bool handled = false;
  MRESULT r = listMessage(b, msg, mp1, mp2, &handled);
  if (handled) return r;
  switch (msg) {
    case EM_SETTEXTLIMIT:
      if (b->lineEdit() != nullptr) b->lineEdit()->setMaxLength(std::max<int>(SHORT1FROMMP(mp1), 1));
      return MRFROMLONG(TRUE);
    case CBM_SHOWLIST:
      if (mp1 != 0)
        b->showPopup();
      else
        b->hidePopup();
      return MRFROMLONG(TRUE);
    case CBM_ISLISTSHOWING: return MRFROMLONG(b->view() != nullptr && b->view()->isVisible() ? TRUE : FALSE);
    case WM_SETWINDOWPARAMS:
      // A fixed text can only be one of the lines: the line with that text is selected.
      if (b->isEditable())
        b->setEditText(fromPm(w->text));
      else
        b->setCurrentIndex(b->findText(fromPm(w->text), Qt::MatchFixedString));
      return MRFROMLONG(TRUE);
    case WM_QUERYWINDOWPARAMS: return answerTextQuery(mp1, toPm(b->currentText()));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeComboBox(const WindowPtr& w, QWidget* parent, PVOID) {
  auto* b = new QComboBox(parent);
  b->setEditable((w->style & CBS_DROPDOWNLIST) == 0);
  b->setInsertPolicy(QComboBox::NoInsert);
  if (b->lineEdit() != nullptr) {
    b->lineEdit()->setMaxLength(32);  // as an entry field until EM_SETTEXTLIMIT
    b->setEditText(fromPm(w->text));
  }
  adoptComboBox(w, b);
  // The box given is the closed box and its open list: the box takes one line at its top.
  LONG line = b->sizeHint().height();
  if (w->cy > line) {
    w->y += w->cy - line;
    w->cy = line;
  }
  return b;
}

}  // namespace

void adoptComboBox(const WindowPtr& w, QComboBox* box) {
  HWND h = w->hwnd;
  attachWidget(w, box);
  QObject::connect(box, &QComboBox::currentIndexChanged, [h](int index) {
    if (index >= 0) notifyOwner(h, CBN_LBSELECT);
  });
  QObject::connect(box, &QComboBox::currentTextChanged, [h] { notifyOwner(h, CBN_EFCHANGE); });
}

const ControlClass kComboBoxClass = {WC_COMBOBOX, K_COMBOBOX, ComboBoxProc, makeComboBox};
}  // namespace pmi

using namespace pmi;

BOOL PmChooseComboItem(HWND hwnd, SHORT index) {
  QComboBox* b = widgetOf<QComboBox>(hwnd);
  if (b == nullptr || index < 0 || index >= b->count() || !b->isEnabled()) return FALSE;
  b->setCurrentIndex(index);
  emit b->activated(index);
  return TRUE;
}
