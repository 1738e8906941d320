// ctl_listbox.cpp: the list box class -- lines inserted at a place, sorted or at the end, single or
// multiple selection, searching, item handles; double click and Enter notify LN_ENTER.
#include <QAbstractItemView>
#include <QListWidget>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Answers the LM_* messages of a list box from a QListWidget, which holds the lines, their
// selection and their item handles, so nothing has to be kept in step beside it. makeListBox
// builds the widget from the window's style bits, and ListBoxProc looks it up again for each
// message and answers 0 when there is none. A changed selection reaches the owner through the
// signal connected in makeListBox, while a double click and Enter are reported by the procedure
// itself.
MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QListWidget* l = widgetOf<QListWidget>(hwnd);
  if (l == nullptr) return 0;
  // Signed, so that a word of 0xFFFF becomes -1 and fails the range checks below. LM_SEARCHSTRING
  // carries flags in this word and reads it again for itself.
  SHORT index = (SHORT)SHORT1FROMMP(mp1);
  switch (msg) {
    case LM_QUERYITEMCOUNT: return MRFROMLONG(l->count());
    case LM_INSERTITEM: {
      QString text = fromPm((PCSZ)mp2);
      // The lambda lets insertPosition read the lines already there; its result is both the place
      // of the new line and the answer to the sender.
      int at = insertPosition(
          index, l->count(), [l](int i) { return l->item(i)->text(); }, text);
      l->insertItem(at, text);
      return shortResult(at);
    }
    case LM_SETTOPINDEX:
      if (index >= 0 && index < l->count()) l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
      return MRFROMLONG(TRUE);
    case LM_QUERYTOPINDEX: {
      if (l->count() == 0) return shortResult(LIT_NONE);
      // A point just inside the upper left corner hits the first visible line.
      QModelIndex i = l->indexAt(QPoint(2, 2));
      return shortResult(i.isValid() ? i.row() : 0);
    }
    case LM_DELETEITEM:
      // takeItem hands the item over to the caller, so it must be deleted here. A bad index
      // removes nothing and still gets the count.
      if (index >= 0 && index < l->count()) delete l->takeItem(index);
      return MRFROMLONG(l->count());
    case LM_DELETEALL: l->clear(); return MRFROMLONG(TRUE);
    case LM_SELECTITEM:
      if (index == LIT_NONE) {
        l->clearSelection();
        return MRFROMLONG(TRUE);
      }
      if (index < 0 || index >= l->count()) return MRFROMLONG(FALSE);
      if (mp2 != 0) {
        // With multiple selection the line joins those already selected; otherwise it replaces
        // them.
        l->setCurrentRow(index, l->selectionMode() == QAbstractItemView::MultiSelection
                                    ? QItemSelectionModel::Select
                                    : QItemSelectionModel::ClearAndSelect);
      } else {
        l->item(index)->setSelected(false);
      }
      return MRFROMLONG(TRUE);
    case LM_QUERYSELECTION: {
      int from = index == LIT_FIRST ? 0 : index + 1;
      for (int i = std::max(from, 0); i < l->count(); i++)
        if (l->item(i)->isSelected()) return shortResult(i);
      return shortResult(LIT_NONE);
    }
    case LM_SETITEMTEXT:
      if (index < 0 || index >= l->count()) return MRFROMLONG(FALSE);
      l->item(index)->setText(fromPm((PCSZ)mp2));
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
      if (index < 0 || index >= l->count()) return shortResult(LIT_ERROR);
      return MRFROMLONG(l->item(index)->text().size());
    case LM_QUERYITEMTEXT: {
      SHORT cch = (SHORT)SHORT2FROMMP(mp1);
      if (index < 0 || index >= l->count()) {
        copyOut("", cch, (char*)mp2);
        return 0;
      }
      return MRFROMLONG(copyOut(toPm(l->item(index)->text()), cch, (char*)mp2));
    }
    case LM_SETITEMHANDLE:
      if (index < 0 || index >= l->count()) return MRFROMLONG(FALSE);
      // Stored in the item itself, so the handle stays with its line when others are inserted or
      // deleted. A line without one reads back as 0.
      l->item(index)->setData(Qt::UserRole, QVariant((qulonglong)(ULONG_PTR)mp2));
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMHANDLE:
      if (index < 0 || index >= l->count()) return 0;
      return (MRESULT)(ULONG_PTR)l->item(index)->data(Qt::UserRole).toULongLong();
    case LM_SEARCHSTRING: {
      USHORT flags = SHORT1FROMMP(mp1);
      SHORT start = (SHORT)SHORT2FROMMP(mp1);
      QString what = fromPm((PCSZ)mp2);
      Qt::CaseSensitivity cs = (flags & LSS_CASESENSITIVE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
      int n = l->count();
      // The search wraps round and tries the start line last: with 5 lines and start 3 it visits
      // 4, 0, 1, 2, 3. An empty list never enters the loop, so there is no division by zero.
      int first = start == LIT_FIRST ? 0 : start + 1;
      for (int k = 0; k < n; k++) {
        int i = (first + k) % n;
        QString t = l->item(i)->text();
        // LSS_SUBSTRING wins when LSS_PREFIX is set too; with neither flag the whole line must
        // match.
        bool hit = (flags & LSS_SUBSTRING) ? t.contains(what, cs)
                   : (flags & LSS_PREFIX)  ? t.startsWith(what, cs)
                                           : QString::compare(t, what, cs) == 0;
        if (hit) return shortResult(i);
      }
      return shortResult(LIT_NONE);
    }
    case WM_BUTTON1DBLCLK: notifyOwner(hwnd, LN_ENTER); return MRFROMLONG(TRUE);
    case WM_CHAR: {
      CHRMSG c = CHARMSG(mp1, mp2);
      // Only the key press counts; reacting to the release as well would notify the owner twice.
      if (!(c.fs & KC_KEYUP) && (c.fs & KC_VIRTUALKEY) && (c.vkey == VK_NEWLINE || c.vkey == VK_ENTER)) {
        notifyOwner(hwnd, LN_ENTER);
        return MRFROMLONG(TRUE);
      }
      return toToolkit(hwnd, msg, mp1, mp2);
    }
    case WM_QUERYWINDOWPARAMS: {
      // The text of a list box is its selected line.
      QList<QListWidgetItem*> sel = l->selectedItems();
      return answerTextQuery(mp1, sel.isEmpty() ? std::string() : toPm(sel.front()->text()));
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeListBox(const WindowPtr& w, QWidget* parent, PVOID) {
  auto* l = new QListWidget(parent);
  l->setSelectionMode((w->style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                  : QAbstractItemView::SingleSelection);
  l->setHorizontalScrollBarPolicy((w->style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  l->setUniformItemSizes(true);
  l->setEditTriggers(QAbstractItemView::NoEditTriggers);
  HWND h = w->hwnd;
  QObject::connect(l, &QListWidget::itemSelectionChanged, [h] { notifyOwner(h, LN_SELECT); });
  return l;
}

}  // namespace

const ControlClass kListBoxClass = {WC_LISTBOX, K_LISTBOX, ListBoxProc, makeListBox};
}  // namespace pmi
