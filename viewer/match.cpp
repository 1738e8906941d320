// File-name matching for the file dialog's filter: MatchPattern on one pattern and
// MatchPatternList on a ";"-separated list, case-insensitive, without backtracking.
#include "viewer/match.h"

#include <cctype>
#include <cstring>

namespace {

BOOL SameChar(char chPattern, char chName) {
  return chPattern == '?' || toupper((unsigned char)chPattern) == toupper((unsigned char)chName);
}

// Where the look-ahead after a "*" ends: before the next "*", after the next ".", or at
// the pattern's end.
const char* LookAheadEnd(const char* pch, const char* pchEnd) {
  for (; pch < pchEnd; pch++) {
    if (*pch == '*') return pch;
    if (*pch == '.') return pch + 1;
  }
  return pchEnd;
}

// TRUE when the pattern text [pch, pchStop) matches the name at pszName. The name may
// end during the comparison; text that runs to the pattern's end matches only where
// the name ends with it.
BOOL LookAheadMatches(const char* pch, const char* pchStop, const char* pchEnd, const char* pszName) {
  for (; pch < pchStop; pch++, pszName++) {
    if (*pszName == '\0') return TRUE;
    if (!SameChar(*pch, *pszName)) return FALSE;
  }
  return pchStop < pchEnd || *pszName == '\0';
}

// MatchPattern on the pattern text [pch, pchEnd).
BOOL MatchRange(const char* pch, const char* pchEnd, const char* pszName) {
  while (pch < pchEnd && *pszName) {
    if (*pch == '*') {
      pch++;
      const char* pchStop = LookAheadEnd(pch, pchEnd);
      while (*pszName && !LookAheadMatches(pch, pchStop, pchEnd, pszName)) pszName++;
      continue;
    }
    if (!SameChar(*pch, *pszName)) return FALSE;
    pch++;
    pszName++;
  }
  while (pch < pchEnd && (*pch == '*' || *pch == '?')) pch++;
  return pch == pchEnd && *pszName == '\0';
}

}  // namespace

BOOL MatchPattern(const char* pszPattern, const char* pszName) {
  return MatchRange(pszPattern, pszPattern + strlen(pszPattern), pszName);
}

BOOL MatchPatternList(const char* pszList, const char* pszName) {
  if (*pszList == '\0') return TRUE;
  for (;;) {
    const char* pchEnd = strchr(pszList, ';');
    if (!pchEnd) return MatchRange(pszList, pszList + strlen(pszList), pszName);
    if (MatchRange(pszList, pchEnd, pszName)) return TRUE;
    pszList = pchEnd + 1;
  }
}
