// controls.cpp: the control classes -- list box, multi-line entry field, entry field, push button
// (with check box and radio button), static text -- as toolkit widgets behind class procedures
// that implement the control messages; and the 8-bit text helpers.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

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
    if (*p == '~') out += '&';
    else if (*p == '&') out += "&&";
    else out += QChar((uchar)*p);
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

namespace {

// Text without the mnemonic marks, for statics.
QString plainText(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '~') t += c;
  return fromPm(t);
}

void notifyOwner(HWND hwnd, USHORT code, MPARAM data = 0) {
  WindowPtr w = find(hwnd);
  if (!w) return;
  HWND to = w->owner != 0 ? w->owner : w->parent;
  WinSendMsg(to, WM_CONTROL, MPFROM2SHORT(w->id, code), data ? data : MPFROMHWND(hwnd));
}

QListWidget* listOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  return w ? qobject_cast<QListWidget*>(w->widget.data()) : nullptr;
}

QPlainTextEdit* mleOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  return w ? qobject_cast<QPlainTextEdit*>(w->widget.data()) : nullptr;
}

MRESULT fromShort(LONG v) { return MRFROMLONG((LONG)(SHORT)v); }

// The field's text as stored: every character kept (no-break spaces too), line ends as "\n".
QString mleText(const QPlainTextEdit* e) {
  QString t = e->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, QChar('\n'));
  t.replace(QChar::LineSeparator, QChar('\n'));
  return t;
}

// ---- list box ----

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QListWidget* l = listOf(hwnd);
  if (l == nullptr) return 0;
  SHORT index = (SHORT)SHORT1FROMMP(mp1);
  switch (msg) {
    case LM_QUERYITEMCOUNT:
      return MRFROMLONG(l->count());
    case LM_INSERTITEM: {
      QString text = fromPm((PCSZ)mp2);
      int at = index;
      if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
        at = 0;
        while (at < l->count()) {
          int c = QString::compare(l->item(at)->text(), text, Qt::CaseInsensitive);
          if (index == LIT_SORTASCENDING ? c > 0 : c < 0) break;
          at++;
        }
      } else if (index < 0 || index > l->count()) {
        at = l->count();
      }
      l->insertItem(at, text);
      return fromShort(at);
    }
    case LM_SETTOPINDEX:
      if (index >= 0 && index < l->count()) l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
      return MRFROMLONG(TRUE);
    case LM_QUERYTOPINDEX: {
      if (l->count() == 0) return fromShort(LIT_NONE);
      QModelIndex i = l->indexAt(QPoint(2, 2));
      return fromShort(i.isValid() ? i.row() : 0);
    }
    case LM_DELETEITEM:
      if (index >= 0 && index < l->count()) delete l->takeItem(index);
      return MRFROMLONG(l->count());
    case LM_DELETEALL:
      l->clear();
      return MRFROMLONG(TRUE);
    case LM_SELECTITEM:
      if (index == LIT_NONE) {
        l->clearSelection();
        return MRFROMLONG(TRUE);
      }
      if (index < 0 || index >= l->count()) return MRFROMLONG(FALSE);
      if (mp2 != 0) {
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
        if (l->item(i)->isSelected()) return fromShort(i);
      return fromShort(LIT_NONE);
    }
    case LM_SETITEMTEXT:
      if (index < 0 || index >= l->count()) return MRFROMLONG(FALSE);
      l->item(index)->setText(fromPm((PCSZ)mp2));
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
      if (index < 0 || index >= l->count()) return fromShort(LIT_ERROR);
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
      int first = start == LIT_FIRST ? 0 : start + 1;
      for (int k = 0; k < n; k++) {
        int i = (first + k) % n;
        QString t = l->item(i)->text();
        bool hit = (flags & LSS_SUBSTRING)  ? t.contains(what, cs)
                   : (flags & LSS_PREFIX) ? t.startsWith(what, cs)
                                          : QString::compare(t, what, cs) == 0;
        if (hit) return fromShort(i);
      }
      return fromShort(LIT_NONE);
    }
    case WM_BUTTON1DBLCLK:
      notifyOwner(hwnd, LN_ENTER);
      return MRFROMLONG(TRUE);
    case WM_CHAR: {
      CHRMSG c = CHARMSG(mp1, mp2);
      if (!(c.fs & KC_KEYUP) && (c.fs & KC_VIRTUALKEY) && (c.vkey == VK_NEWLINE || c.vkey == VK_ENTER)) {
        notifyOwner(hwnd, LN_ENTER);
        return MRFROMLONG(TRUE);
      }
      return toToolkit(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// ---- multi-line entry field ----

void enforceLimit(HWND hwnd) {
  WindowPtr w = find(hwnd);
  QPlainTextEdit* e = mleOf(hwnd);
  if (!w || e == nullptr || w->textLimit < 0) return;
  LONG len = (LONG)mleText(e).size();
  if (len <= w->textLimit) return;
  LONG excess = len - w->textLimit;
  QTextCursor c = e->textCursor();
  int pos = c.position();
  if (pos >= excess) {
    c.setPosition(pos - (int)excess);
    c.setPosition(pos, QTextCursor::KeepAnchor);
  } else {
    c.setPosition((int)w->textLimit);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
}

MRESULT EXPENTRY MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  QPlainTextEdit* e = mleOf(hwnd);
  if (!w || e == nullptr) return 0;
  switch (msg) {
    case MLM_SETTEXTLIMIT:
      w->textLimit = LONGFROMMP(mp1);
      enforceLimit(hwnd);
      return MRFROMLONG(TRUE);
    case MLM_QUERYTEXTLIMIT:
      return MRFROMLONG(w->textLimit);
    case MLM_QUERYCHANGED:
      return MRFROMLONG(e->document()->isModified() ? TRUE : FALSE);
    case MLM_SETCHANGED: {
      BOOL old = e->document()->isModified();
      e->document()->setModified(mp1 != 0);
      return MRFROMLONG(old);
    }
    case MLM_SETREADONLY: {
      BOOL old = e->isReadOnly();
      e->setReadOnly(mp1 != 0);
      return MRFROMLONG(old);
    }
    case MLM_QUERYREADONLY:
      return MRFROMLONG(e->isReadOnly() ? TRUE : FALSE);
    case MLM_QUERYTEXTLENGTH:
      return MRFROMLONG(mleText(e).size());
    case MLM_SETIMPORTEXPORT:
      w->ieBuf = (char*)mp1;
      w->ieSize = (ULONG)LONGFROMMP(mp2);
      return MRFROMLONG(TRUE);
    case MLM_EXPORT: {
      PIPT from = (PIPT)mp1;
      PULONG count = (PULONG)mp2;
      if (from == nullptr || count == nullptr || w->ieBuf == nullptr) return 0;
      std::string text = toPm(mleText(e));
      LONG start = std::max<LONG>(*from, 0);
      if ((size_t)start >= text.size()) return 0;
      size_t n = std::min({(size_t)*count, text.size() - (size_t)start, (size_t)w->ieSize});
      memcpy(w->ieBuf, text.data() + start, n);
      *from = start + (LONG)n;
      *count -= (ULONG)n;
      return MRFROMLONG((LONG)n);
    }
    case MLM_IMPORT: {
      PIPT at = (PIPT)mp1;
      if (at == nullptr || w->ieBuf == nullptr) return 0;
      size_t n = std::min((size_t)(ULONG)LONGFROMMP(mp2), (size_t)w->ieSize);
      QString piece = QString::fromLatin1(w->ieBuf, (qsizetype)n);
      QTextCursor c(e->document());
      LONG len = (LONG)mleText(e).size();
      c.setPosition((int)((*at < 0 || *at > len) ? len : *at));
      c.insertText(piece);
      LONG after = (LONG)mleText(e).size();
      *at = c.position();
      return MRFROMLONG(after - len);
    }
    case MLM_DELETE: {
      QTextCursor c(e->document());
      LONG len = (LONG)mleText(e).size();
      LONG from = std::clamp<LONG>(LONGFROMMP(mp1), 0, len);
      LONG to = std::clamp<LONG>(from + LONGFROMMP(mp2), from, len);
      c.setPosition((int)from);
      c.setPosition((int)to, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      return MRFROMLONG(to - from);
    }
    case MLM_INSERT: {
      LONG before = (LONG)mleText(e).size();
      QTextCursor c = e->textCursor();
      c.insertText(fromPm((PCSZ)mp1));
      e->setTextCursor(c);
      return MRFROMLONG(std::max<LONG>((LONG)mleText(e).size() - before, 0));
    }
    case MLM_SETSEL: {
      LONG len = (LONG)mleText(e).size();
      QTextCursor c(e->document());
      c.setPosition((int)std::clamp<LONG>(LONGFROMMP(mp1), 0, len));
      c.setPosition((int)std::clamp<LONG>(LONGFROMMP(mp2), 0, len), QTextCursor::KeepAnchor);
      e->setTextCursor(c);
      return MRFROMLONG(TRUE);
    }
    case MLM_QUERYSEL: {
      QTextCursor c = e->textCursor();
      switch (SHORT1FROMMP(mp1)) {
        case MLFQS_MINSEL: return MRFROMLONG(c.selectionStart());
        case MLFQS_MAXSEL: return MRFROMLONG(c.selectionEnd());
        case MLFQS_ANCHORSEL: return MRFROMLONG(c.anchor());
        case MLFQS_CURSORSEL: return MRFROMLONG(c.position());
        default: return MRFROM2SHORT(c.selectionStart(), c.selectionEnd());
      }
    }
    case MLM_RESETUNDO:
      e->document()->clearUndoRedoStacks();
      return MRFROMLONG(TRUE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// ---- entry field ----

MRESULT EXPENTRY EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  QLineEdit* e = w ? qobject_cast<QLineEdit*>(w->widget.data()) : nullptr;
  if (e == nullptr) return 0;
  switch (msg) {
    case EM_SETTEXTLIMIT:
      e->setMaxLength(std::max<int>(SHORT1FROMMP(mp1), 1));
      return MRFROMLONG(TRUE);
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
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// ---- buttons ----

void pressButton(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w) return;
  ULONG kind = w->style & 0x000f;
  HWND to = w->owner != 0 ? w->owner : w->parent;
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
      if (b != nullptr && b->isCheckable()) b->click();
      else pressButton(hwnd);
      return MRFROMLONG(TRUE);
    case BM_QUERYCHECK:
      return MRFROMLONG(b != nullptr && b->isChecked() ? 1 : 0);
    case BM_SETCHECK: {
      LONG old = b != nullptr && b->isChecked() ? 1 : 0;
      if (b != nullptr) b->setChecked(SHORT1FROMMP(mp1) != 0);
      return MRFROMLONG(old);
    }
    case BM_SETDEFAULT:
      if (auto* p = qobject_cast<QPushButton*>(w->widget.data())) p->setDefault(mp1 != 0);
      return MRFROMLONG(TRUE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

Qt::Alignment alignmentOf(ULONG style) {
  Qt::Alignment a = Qt::AlignLeft;
  if (style & DT_CENTER) a = Qt::AlignHCenter;
  else if (style & DT_RIGHT) a = Qt::AlignRight;
  if (style & DT_VCENTER) a |= Qt::AlignVCenter;
  else if (style & DT_BOTTOM) a |= Qt::AlignBottom;
  else a |= Qt::AlignTop;
  return a;
}

QWidget* makeListBox(const WindowPtr& w, QWidget* parent) {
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

QWidget* makeMle(const WindowPtr& w, QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setLineWrapMode((w->style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  e->setVerticalScrollBarPolicy((w->style & MLS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy((w->style & MLS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (!(w->style & MLS_BORDER)) e->setFrameShape(QFrame::NoFrame);
  e->setReadOnly((w->style & MLS_READONLY) != 0);
  e->setTabChangesFocus((w->style & MLS_IGNORETAB) != 0);
  e->setPlainText(fromPm(w->text));
  e->document()->setModified(false);
  HWND h = w->hwnd;
  QObject::connect(e, &QPlainTextEdit::textChanged, [h] {
    enforceLimit(h);
    notifyOwner(h, MLN_CHANGE);
  });
  return e;
}

QWidget* makeEntry(const WindowPtr& w, QWidget* parent) {
  auto* e = new QLineEdit(fromPm(w->text), parent);
  if (w->style & ES_CENTER) e->setAlignment(Qt::AlignHCenter);
  else if (w->style & ES_RIGHT) e->setAlignment(Qt::AlignRight);
  e->setReadOnly((w->style & ES_READONLY) != 0);
  if (w->style & ES_UNREADABLE) e->setEchoMode(QLineEdit::Password);
  e->setMaxLength(32);  // the platform's default limit; EM_SETTEXTLIMIT raises it
  HWND h = w->hwnd;
  QObject::connect(e, &QLineEdit::textChanged, [h] { notifyOwner(h, EN_CHANGE); });
  return e;
}

QWidget* makeButton(const WindowPtr& w, QWidget* parent) {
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
  QObject::connect(b, &QAbstractButton::clicked, [h] { pressButton(h); });
  return b;
}

QWidget* makeStatic(const WindowPtr& w, QWidget* parent) {
  ULONG kind = w->style & 0x000f;
  if (kind == SS_GROUPBOX) {
    auto* g = new QGroupBox(plainText(w->text), parent);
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
    if (w->text.size() > 1 && w->text[0] == '#') id = strtoul(w->text.c_str() + 1, nullptr, 10);
    QIcon icon = programIcon(id);
    l->setPixmap(icon.pixmap(32, 32));
    l->setAlignment(Qt::AlignCenter);
    return l;
  }
  l->setText(plainText(w->text));
  l->setAlignment(alignmentOf(w->style));
  l->setWordWrap((w->style & DT_WORDBREAK) != 0);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

PFNWP builtinProc(PCSZ cls, Kind* kind) {
  struct Entry {
    PCSZ name;
    Kind kind;
    PFNWP proc;
  };
  static const Entry table[] = {
      {WC_LISTBOX, K_LISTBOX, ListBoxProc}, {WC_MLE, K_MLE, MleProc},          {WC_ENTRYFIELD, K_ENTRY, EntryProc},
      {WC_BUTTON, K_BUTTON, ButtonProc},    {WC_STATIC, K_STATIC, StaticProc}, {WC_FRAME, K_FRAME, FrameProc},
      {WC_MENU, K_MENU, MenuProc},          {WC_TITLEBAR, K_TITLEBAR, TitleBarProc},
  };
  for (const Entry& e : table) {
    if (strcmp(e.name, cls) == 0) {
      *kind = e.kind;
      return e.proc;
    }
  }
  return nullptr;
}

bool createControl(const WindowPtr& w, QWidget* parent, PVOID) {
  QWidget* q = nullptr;
  switch (w->kind) {
    case K_LISTBOX: q = makeListBox(w, parent); break;
    case K_MLE: q = makeMle(w, parent); break;
    case K_ENTRY: q = makeEntry(w, parent); break;
    case K_BUTTON: q = makeButton(w, parent); break;
    case K_STATIC: q = makeStatic(w, parent); break;
    default: return false;  // frames and menus are made by WinCreateStdWindow
  }
  if (w->style & WS_TABSTOP) q->setFocusPolicy(Qt::StrongFocus);
  attachWidget(w, q);
  return true;
}

void setWidgetText(Window& w) {
  QWidget* q = w.widget;
  switch (w.kind) {
    case K_MLE:
      if (auto* e = qobject_cast<QPlainTextEdit*>(q)) {
        e->setPlainText(fromPm(w.text));
        e->moveCursor(QTextCursor::End);
      }
      break;
    case K_ENTRY:
      if (auto* e = qobject_cast<QLineEdit*>(q)) e->setText(fromPm(w.text));
      break;
    case K_BUTTON:
      if (auto* b = qobject_cast<QAbstractButton*>(q)) b->setText(mnemonicText(w.text.c_str()));
      break;
    case K_STATIC:
      if (auto* l = qobject_cast<QLabel*>(q)) l->setText(plainText(w.text));
      else if (auto* g = qobject_cast<QGroupBox*>(q)) g->setTitle(plainText(w.text));
      break;
    case K_TITLEBAR: {
      WindowPtr f = find(w.parent);
      if (f) {
        f->text = w.text;
        if (f->widget) f->widget->setWindowTitle(fromPm(w.text));
      }
      break;
    }
    case K_FRAME:
    case K_DIALOG:
    case K_GENERIC:
      if (q != nullptr && q->isWindow()) q->setWindowTitle(fromPm(w.text));
      break;
    default:
      break;
  }
}

std::string widgetText(const Window& w) {
  QWidget* q = w.widget;
  if (w.kind == K_MLE) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(q)) return toPm(mleText(e));
  }
  if (w.kind == K_ENTRY) {
    if (auto* e = qobject_cast<QLineEdit*>(q)) return toPm(e->text());
  }
  if (w.kind == K_LISTBOX) {
    if (auto* l = qobject_cast<QListWidget*>(q)) {
      QList<QListWidgetItem*> sel = l->selectedItems();
      return sel.isEmpty() ? std::string() : toPm(sel.front()->text());
    }
  }
  if (w.kind == K_TITLEBAR) {
    WindowPtr f = find(w.parent);
    return f ? f->text : w.text;
  }
  return w.text;
}

}  // namespace pmi
