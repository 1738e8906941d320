// File-name matching of the file dialog's filter: one pattern with "*" and "?", and a
// list of patterns separated by ";". Case-insensitive, left to right, no backtracking.
#pragma once

#include "pm/pmtypes.h"

// TRUE when pszName matches pszPattern: "?" takes any one character, "*" takes characters
// until the pattern text after it matches (as far as the next "*", through the next ".",
// or to the pattern's end, where the name must end too); at the name's end the remaining
// "*" and "?" are skipped.
BOOL MatchPattern(const char* pszPattern, const char* pszName);

// TRUE when the list is empty or pszName matches one of its ";"-separated patterns.
BOOL MatchPatternList(const char* pszList, const char* pszName);
