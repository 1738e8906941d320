// presparam.cpp: presentation parameters of a window -- the font its text is shown in, given as
// "POINTS.FACE"; the platform's fixed-pitch faces map to the toolkit's fixed-pitch font.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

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

}  // namespace
}  // namespace pmi

using namespace pmi;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || id != PP_FONTNAMESIZE || pbParam == nullptr || cbParam == 0) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinSetPresParam(hwnd, id, cbParam, pbParam));
  int points = 0;
  QString face;
  if (!parseFontNameSize(static_cast<const char*>(pbParam), cbParam, &points, &face)) return FALSE;
  QFont font = isFixedPitchFace(face) ? fixedPitchFont(points) : QFont(face, points);
  w->widget->setFont(font);
  std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
  w->font = font;
  return TRUE;
}
