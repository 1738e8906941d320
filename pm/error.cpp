// error.cpp: the window layer's last failure per thread -- a number and a text that the calls
// which fail leave behind, for programs that show the platform's last error.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {
thread_local ERRORID tLastError = 0;
thread_local char tLastText[256] = "";
}  // namespace

void setLastError(ERRORID id, const char* fmt, ...) {
  tLastError = id;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(tLastText, sizeof tLastText, fmt, ap);
  va_end(ap);
}

}  // namespace pmi

using namespace pmi;

ERRORID WinGetLastError(HAB) {
  ERRORID id = tLastError;
  tLastError = 0;
  return id;
}

PERRINFO WinGetErrorInfo(HAB) {
  if (tLastError == 0) return nullptr;
  auto* e = static_cast<PERRINFO>(calloc(1, sizeof(ERRINFO)));
  if (e == nullptr) return nullptr;
  e->idError = tLastError;
  snprintf(e->szMessage, sizeof e->szMessage, "%s", tLastText);
  tLastError = 0;
  tLastText[0] = '\0';
  return e;
}

BOOL WinFreeErrorInfo(PERRINFO perrinfo) {
  free(perrinfo);
  return TRUE;
}
