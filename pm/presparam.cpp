// presparam.cpp: presentation parameters -- a window's foreground and background colours and its
// font ("8.Courier", the platform's fixed-pitch faces as the toolkit's fixed-pitch font), kept in
// its record, shown by its widget and seen by its children; the font is also the one its
// surface's text is drawn in.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// "10.Courier" (with or without its NUL within cb bytes): the points and the face.
bool parseFontNameSize(const char* text, ULONG cb, int* points, QString* face) {
  size_t n = strnlen(text, cb);
  const char* dot = static_cast<const char*>(memchr(text, '.', n));
  if (dot == nullptr || dot == text || dot + 1 == text + n) return false;
  int value = 0;
  for (const char* p = text; p < dot; p++) {
    if (*p < '0' || *p > '9' || value > 1000) return false;
    value = value * 10 + (*p - '0');
  }
  if (value <= 0) return false;
  *points = value;
  *face = QString::fromLatin1(dot + 1, (qsizetype)(text + n - dot - 1));
  return true;
}

bool isFixedPitchFace(const QString& face) {
  for (const char* name : {"Courier", "Courier New", "System VIO", "System Monospaced", "Monospace"})
    if (face.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return QFontDatabase::families().contains(face) && QFontDatabase::isFixedPitch(face);
}

// The toolkit's fixed-pitch font; where the platform names none, its monospace family.
QFont fixedPitchFont(int points) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (!QFontInfo(f).fixedPitch()) {
    f = QFont(QStringLiteral("monospace"));
    f.setStyleHint(QFont::TypeWriter);
  }
  f.setFixedPitch(true);
  f.setPointSize(points);
  return f;
}

// The font of a text that parseFontNameSize took: ".Bold" and ".Italic" at the end of the face
// are attributes.
QFont fontFrom(int points, QString face) {
  bool bold = false, italic = false;
  for (;;) {
    if (face.endsWith(".Bold", Qt::CaseInsensitive))
      bold = true, face.chop(5);
    else if (face.endsWith(".Italic", Qt::CaseInsensitive))
      italic = true, face.chop(7);
    else
      break;
  }
  QFont f = isFixedPitchFace(face) ? fixedPitchFont(points) : QFont(face, points);
  if (face.startsWith("Helv", Qt::CaseInsensitive)) f.setStyleHint(QFont::SansSerif);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// 0x00RRGGBB, or a colour of the desktop's scheme (top byte 0xFF): its window background.
QColor colourFrom(const std::string& bytes) {
  ULONG v = 0;
  memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
  if ((v >> 24) == 0xff) return QApplication::palette().color(QPalette::Window);
  return QColor((int)((v >> 16) & 0xff), (int)((v >> 8) & 0xff), (int)(v & 0xff));
}

// Text drawn into the surfaces of the window and of its children takes the fonts shown now.
void takeFonts(const WindowPtr& w) {
  if (w->widget) {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    w->font = w->widget->font();
  }
  for (const WindowPtr& c : childrenOf(w->hwnd)) takeFonts(c);
}

// Shows the window's parameters afresh: what it has not set comes from its parent.
void applyPresParams(const WindowPtr& w) {
  QWidget* q = w->widget;
  if (q == nullptr) return;
  q->setPalette(QPalette());
  q->setFont(QFont());
  for (const auto& [id, value] : w->presParams) {
    QPalette pal = q->palette();
    if (id == PP_FOREGROUNDCOLOR) {
      for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(r, colourFrom(value));
      q->setPalette(pal);
    } else if (id == PP_BACKGROUNDCOLOR) {
      for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button})
        pal.setColor(r, colourFrom(value));
      q->setPalette(pal);
      q->setAutoFillBackground(true);
    } else if (id == PP_FONTNAMESIZE) {
      int points = 0;
      QString face;
      if (parseFontNameSize(value.c_str(), (ULONG)value.size(), &points, &face)) q->setFont(fontFrom(points, face));
    }
  }
  takeFonts(w);
  q->update();
}

const std::string* findParam(const Window& w, ULONG id) {
  for (const auto& p : w.presParams)
    if (p.first == id) return &p.second;
  return nullptr;
}

}  // namespace
}  // namespace pmi

using namespace pmi;

BOOL WinSetPresParam(HWND hwnd, ULONG idAttrType, ULONG cbAttrValueLen, PVOID pAttrValue) {
  WindowPtr w = find(hwnd);
  if (!w || pAttrValue == nullptr || cbAttrValueLen == 0) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinSetPresParam(hwnd, idAttrType, cbAttrValueLen, pAttrValue));
  std::string value((const char*)pAttrValue, cbAttrValueLen);
  if (idAttrType == PP_FONTNAMESIZE) {
    value = value.c_str();  // up to its NUL
    int points = 0;
    QString face;
    if (!parseFontNameSize(value.c_str(), (ULONG)value.size(), &points, &face)) return FALSE;
  } else if (idAttrType != PP_FOREGROUNDCOLOR && idAttrType != PP_BACKGROUNDCOLOR) {
    return FALSE;
  }
  bool replaced = false;
  for (auto& p : w->presParams)
    if (p.first == idAttrType) p.second = value, replaced = true;
  if (!replaced) w->presParams.emplace_back(idAttrType, value);
  applyPresParams(w);
  return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinRemovePresParam(hwnd, id));
  auto& ps = w->presParams;
  auto it = std::find_if(ps.begin(), ps.end(), [id](const auto& p) { return p.first == id; });
  if (it == ps.end()) return FALSE;
  ps.erase(it);
  applyPresParams(w);
  return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulFoundId, ULONG cbBuf, PVOID pbBuf, ULONG fs) {
  WindowPtr w = find(hwnd);
  if (!w) return 0;
  PM_ON_WINDOW_THREAD(w, WinQueryPresParam(hwnd, id1, id2, pulFoundId, cbBuf, pbBuf, fs));
  for (; w; w = (fs & QPF_NOINHERIT) ? WindowPtr() : find(w->parent)) {
    for (ULONG id : {id1, id2}) {
      const std::string* v = id != 0 ? findParam(*w, id) : nullptr;
      if (v == nullptr) continue;
      if (pulFoundId != nullptr) *pulFoundId = id;
      // A font name comes back with its NUL when there is room.
      std::string bytes = id == PP_FONTNAMESIZE ? std::string(v->c_str(), v->size() + 1) : *v;
      ULONG n = std::min<ULONG>(cbBuf, (ULONG)bytes.size());
      if (pbBuf != nullptr) memcpy(pbBuf, bytes.data(), n);
      return n;
    }
  }
  return 0;
}
