// ctl_mle.cpp: the multi-line entry field class -- 8-bit text with "\n" line ends, a text limit,
// import and export through the transfer buffer, selection, read-only state; MLN_CHANGE.
#include <QFrame>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Runs a multi-line entry field on a QPlainTextEdit. Offsets in the MLM_* messages count
// characters of mleText, where a line end is one character, and so match the positions of a
// QTextCursor. The text limit and the transfer buffer live in the Window, and MLM_SETIMPORTEXPORT
// has to name the buffer before MLM_IMPORT or MLM_EXPORT can move any text. Each change of the
// text passes through the textChanged connection made in makeMle, which trims it with enforceLimit
// and then tells the owner.
QPlainTextEdit* mleOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  return w ? qobject_cast<QPlainTextEdit*>(w->widget.data()) : nullptr;
}

// The field's text as stored: every character kept (no-break spaces too), line ends as "\n".
QString mleText(const QPlainTextEdit* e) {
  // toPlainText would turn no-break spaces into plain ones. Each separator is replaced by exactly
  // one character, which keeps offsets equal to cursor positions.
  QString t = e->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, QChar('\n'));
  t.replace(QChar::LineSeparator, QChar('\n'));
  return t;
}

// Cuts the text back to the limit; a negative limit means none.
void enforceLimit(HWND hwnd) {
  WindowPtr w = find(hwnd);
  QPlainTextEdit* e = mleOf(hwnd);
  if (!w || e == nullptr || w->textLimit < 0) return;
  LONG len = (LONG)mleText(e).size();
  if (len <= w->textLimit) return;
  LONG excess = len - w->textLimit;
  QTextCursor c = e->textCursor();
  int pos = c.position();
  // The excess is taken from just before the cursor, where typed or pasted text ends: with limit
  // 10, length 12 and the cursor at 7, characters 5 and 6 go. With the cursor at 1 there is too
  // little before it, so everything from offset 10 on goes.
  if (pos >= excess) {
    c.setPosition(pos - (int)excess);
    c.setPosition(pos, QTextCursor::KeepAnchor);
  } else {
    c.setPosition((int)w->textLimit);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  // The removal emits textChanged and so enters this function again; the text fits by then, which
  // ends the recursion.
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
    case MLM_QUERYTEXTLIMIT: return MRFROMLONG(w->textLimit);
    case MLM_QUERYCHANGED: return MRFROMLONG(e->document()->isModified() ? TRUE : FALSE);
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
    case MLM_QUERYREADONLY: return MRFROMLONG(e->isReadOnly() ? TRUE : FALSE);
    case MLM_QUERYTEXTLENGTH: return MRFROMLONG(mleText(e).size());
    case MLM_SETIMPORTEXPORT:
      // Only the pointer is kept: the buffer stays the caller's and must remain valid for the
      // imports and exports that follow.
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
      // The smallest of request, remaining text and buffer wins, and the caller's offset and count
      // move on by it. With 100 bytes of text, offset 60, count 50 and a buffer of 30, the first
      // call copies 30 and leaves 90 and 20; the next copies the last 10. No terminating zero is
      // written.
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
      // An offset that is negative or past the end appends.
      c.setPosition((int)((*at < 0 || *at > len) ? len : *at));
      c.insertText(piece);
      LONG after = (LONG)mleText(e).size();
      *at = c.position();
      // The growth is measured because the limit may trim the text during the insertion: 10
      // characters added to 95 under a limit of 100 report 5.
      return MRFROMLONG(after - len);
    }
    case MLM_DELETE: {
      QTextCursor c(e->document());
      LONG len = (LONG)mleText(e).size();
      LONG from = std::clamp<LONG>(LONGFROMMP(mp1), 0, len);
      // A count past the end is cut: offset 8 and count 5 in 10 characters delete 2. A negative
      // count deletes nothing.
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
      // The insertion replaces a selection, so the text may get shorter; that is reported as 0.
      return MRFROMLONG(std::max<LONG>((LONG)mleText(e).size() - before, 0));
    }
    case MLM_SETSEL: {
      LONG len = (LONG)mleText(e).size();
      QTextCursor c(e->document());
      c.setPosition((int)std::clamp<LONG>(LONGFROMMP(mp1), 0, len));
      // The first position is the anchor and the second the cursor, so 8 and 3 select from 3 to 8
      // with the cursor at 3.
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
    case MLM_RESETUNDO: e->document()->clearUndoRedoStacks(); return MRFROMLONG(TRUE);
    case WM_SETWINDOWPARAMS:
      e->setPlainText(fromPm(w->text));
      e->moveCursor(QTextCursor::End);
      return MRFROMLONG(TRUE);
    case WM_QUERYWINDOWPARAMS: return answerTextQuery(mp1, toPm(mleText(e)));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeMle(const WindowPtr& w, QWidget* parent, PVOID) {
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
  // Connected after the initial text is set, so that text causes no MLN_CHANGE. The trimming comes
  // before the notice, so an owner that reads the text in response sees it within the limit.
  QObject::connect(e, &QPlainTextEdit::textChanged, [h] {
    enforceLimit(h);
    notifyOwner(h, MLN_CHANGE);
  });
  return e;
}

}  // namespace

const ControlClass kMleClass = {WC_MLE, K_MLE, MleProc, makeMle};
}  // namespace pmi
