// ogle's settings profile (a 116-byte settings block and a 36-byte window placement,
// little-endian) with its name, reading and writing, and the command-line options and
// file argument that are taken at start.
#include "viewer/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "viewer/texts.h"

// Keeps the program's settings and start-up state in globals, and converts them to and from a
// fixed little-endian profile file. ProcessCommandLine drives the start: it finds the profile name
// among the arguments, reads the file over built-in defaults, copies four settings into the "in
// use" flags, then lets options and the file argument act. The name resolved by ReadProfile stays
// in szProfileName, so ReadProfile has to run before either global write. Packing and unpacking
// share one table of members, which fixes the file order of the settings.
OGLESETTINGS Settings;
SWP swpWindow;
BOOL fProfileRead;
char szProfileName[CCH_OGLE_PATH];
BOOL fPalMgrInUse;
BOOL fSmoothInUse;
BOOL fIdleInUse;
BOOL fOwnScalingInUse;
char szStartFile[CCH_OGLE_PATH];
char szLastDir[CCH_OGLE_PATH];
ULONG fStartFlags;

namespace {

const char achProfileHeader[22] = {'O', 'g', 'l', 'e', ' ', ' ', ' ', ' ', ' ',  ' ',  ' ',
                                   ' ', 'P', 'r', 'o', 'f', 'i', 'l', 'e', 0x0A, 0x1A, 0x00};

// The 23 words after the header and padding, in file order (offsets 24 to 112).
ULONG OGLESETTINGS::*const apulSettingsWords[] = {
    &OGLESETTINGS::fCenterImage,      &OGLESETTINGS::fStretchToWindow,   &OGLESETTINGS::fFsCenterImage,
    &OGLESETTINGS::fFsStretchSmall,   &OGLESETTINGS::fFsShrinkLarge,     &OGLESETTINGS::fSizeWindowToImage,
    &OGLESETTINGS::fRefitAfterRotate, &OGLESETTINGS::fKeepOnScreen,      &OGLESETTINGS::fMoveToTopLeft,
    &OGLESETTINGS::fStartMinimized,   &OGLESETTINGS::fAutoFullScreen,    &OGLESETTINGS::fProgressWhenVisible,
    &OGLESETTINGS::fShowProgress,     &OGLESETTINGS::fUsePaletteManager, &OGLESETTINGS::fSmoothPaletteChange,
    &OGLESETTINGS::fFsOverrideColors, &OGLESETTINGS::fOwnScaling,        &OGLESETTINGS::fIdleLoading,
    &OGLESETTINGS::ulReserved1,       &OGLESETTINGS::ulReserved2,        &OGLESETTINGS::ulReserved3,
    &OGLESETTINGS::fFsShowPointer,    &OGLESETTINGS::ulReserved4,
};
// 23 words of 4 bytes after the 24 bytes of header and padding give 24 + 92 = 116. A member added
// to the table without a matching change of the file size stops the build here.
static_assert(24 + 4 * sizeof(apulSettingsWords) / sizeof(apulSettingsWords[0]) == CB_PROFILE_SETTINGS);

// The defaults of the 23 words, in the same order.
const ULONG aulDefaultWords[] = {1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 5, 0, 0};
static_assert(sizeof(aulDefaultWords) == sizeof(apulSettingsWords) / sizeof(apulSettingsWords[0]) * 4);

void PutWord(BYTE* pb, ULONG ul) {
  pb[0] = (BYTE)ul;
  pb[1] = (BYTE)(ul >> 8);
  pb[2] = (BYTE)(ul >> 16);
  pb[3] = (BYTE)(ul >> 24);
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
ULONG GetWord(const BYTE* pb) { return (ULONG)pb[0] | (ULONG)pb[1] << 8 | (ULONG)pb[2] << 16 | (ULONG)pb[3] << 24; }

// Writes cb bytes at the file's position; TRUE when all of them went out.
BOOL WriteAll(FILE* hf, const BYTE* pb, size_t cb) { return fwrite(pb, 1, cb, hf) == cb; }

// Case-insensitive comparison of the leading cch characters.
BOOL PrefixMatches(const char* pszText, const char* pszOption, size_t cch) {
  return strncasecmp(pszText, pszOption, cch) == 0;
}

// Appends pszText's first cch characters to the field pszField of CCH_OGLE_PATH bytes.
void AppendBounded(char* pszField, const char* pszText, size_t cch) {
  // The bounded count is at most 259, so the subtraction below cannot wrap. With 250 characters
  // present, a 20-character text is cut to 9 and the terminator lands in the last byte.
  size_t cchHave = strnlen(pszField, CCH_OGLE_PATH - 1);
  if (cch > CCH_OGLE_PATH - 1 - cchHave) cch = CCH_OGLE_PATH - 1 - cchHave;
  memcpy(pszField + cchHave, pszText, cch);
  pszField[cchHave + cch] = '\0';
}

}  // namespace

void DefaultSettings(OGLESETTINGS* pset) {
  memset(pset, 0, sizeof(*pset));
  memcpy(pset->achHeader, achProfileHeader, sizeof(achProfileHeader));
  for (size_t i = 0; i < sizeof(aulDefaultWords) / sizeof(aulDefaultWords[0]); i++)
    pset->*apulSettingsWords[i] = aulDefaultWords[i];
}

void PackSettings(const OGLESETTINGS* pset, BYTE* pb) {
  memcpy(pb, pset->achHeader, sizeof(pset->achHeader));
  pb[22] = (BYTE)pset->usPadding;
  pb[23] = (BYTE)(pset->usPadding >> 8);
  for (size_t i = 0; i < sizeof(apulSettingsWords) / sizeof(apulSettingsWords[0]); i++)
    PutWord(pb + 24 + 4 * i, pset->*apulSettingsWords[i]);
}

BOOL UnpackSettings(const BYTE* pb, OGLESETTINGS* pset) {
  // The test comes before the first store, because ReadProfileFile has already put the defaults in
  // *pset and relies on them surviving a refusal.
  if (memcmp(pb, achProfileHeader, sizeof(achProfileHeader)) != 0) return FALSE;
  memcpy(pset->achHeader, pb, sizeof(pset->achHeader));
  pset->usPadding = (USHORT)(pb[22] | pb[23] << 8);
  for (size_t i = 0; i < sizeof(apulSettingsWords) / sizeof(apulSettingsWords[0]); i++)
    pset->*apulSettingsWords[i] = GetWord(pb + 24 + 4 * i);
  return TRUE;
}

void PackWindowPlacement(const SWP* pswp, BYTE* pb) {
  // Height precedes width and y precedes x; UnpackWindowPlacement reads the same order, so change
  // both together. Negative coordinates survive as two's complement: -8 is stored as 0xFFFFFFF8
  // and cast back to LONG.
  const ULONG aul[9] = {pswp->fl,          (ULONG)pswp->cy,   (ULONG)pswp->cx,
                        (ULONG)pswp->y,    (ULONG)pswp->x,    (ULONG)pswp->hwndInsertBehind,
                        (ULONG)pswp->hwnd, pswp->ulReserved1, pswp->ulReserved2};
  for (size_t i = 0; i < 9; i++) PutWord(pb + 4 * i, aul[i]);
}

void UnpackWindowPlacement(const BYTE* pb, SWP* pswp) {
  pswp->fl = GetWord(pb);
  pswp->cy = (LONG)GetWord(pb + 4);
  pswp->cx = (LONG)GetWord(pb + 8);
  pswp->y = (LONG)GetWord(pb + 12);
  pswp->x = (LONG)GetWord(pb + 16);
  pswp->hwndInsertBehind = (HWND)GetWord(pb + 20);
  pswp->hwnd = (HWND)GetWord(pb + 24);
  pswp->ulReserved1 = GetWord(pb + 28);
  pswp->ulReserved2 = GetWord(pb + 32);
}

void ResolveProfileName(const char* pszIni, char* pszOut) {
  // Only NULL leads to the fallbacks: a bare "INI=" yields an empty but non-NULL name, so OGLE_INI
  // is not consulted.
  const char* pszName = pszIni ? pszIni : getenv("OGLE_INI");
  if (!pszName) pszName = "Ogle.INI";
  pszOut[0] = '\0';
  AppendBounded(pszOut, pszName, strlen(pszName));
}

BOOL ReadProfileFile(const char* pszName, OGLESETTINGS* pset, SWP* pswp) {
  DefaultSettings(pset);
  memset(pswp, 0, sizeof(*pswp));
  FILE* hf = fopen(pszName, "rb");
  if (!hf) return FALSE;
  BYTE ab[CB_PROFILE];
  size_t cb = fread(ab, 1, sizeof(ab), hf);
  fclose(hf);
  // The length is tested first, so UnpackSettings never sees bytes that fread did not fill. A file
  // of 116 to 151 bytes still yields its settings, with the placement left zero.
  if (cb < CB_PROFILE_SETTINGS || !UnpackSettings(ab, pset)) return FALSE;
  if (cb == CB_PROFILE) UnpackWindowPlacement(ab + CB_PROFILE_SETTINGS, pswp);
  return TRUE;
}

BOOL WriteProfileFile(const char* pszName, const OGLESETTINGS* pset, const SWP* pswp) {
  FILE* hf = fopen(pszName, "wb");
  if (!hf) return FALSE;
  BYTE ab[CB_PROFILE];
  PackSettings(pset, ab);
  PackWindowPlacement(pswp, ab + CB_PROFILE_SETTINGS);
  BOOL fOk = WriteAll(hf, ab, CB_PROFILE_SETTINGS) && WriteAll(hf, ab + CB_PROFILE_SETTINGS, CB_PROFILE_WINDOW);
  // fclose stands first so that the file is closed even after a failed write, and because buffered
  // data may fail only when flushed at close.
  return fclose(hf) == 0 && fOk;
}

BOOL WriteWindowPlacementFile(const char* pszName, const OGLESETTINGS* pset, const SWP* pswp) {
  // "r+b" keeps the settings bytes already in the file, where "wb" would empty it. So changes held
  // only in *pset are not saved unless the open fails and the whole profile is written.
  FILE* hf = fopen(pszName, "r+b");
  if (!hf) return WriteProfileFile(pszName, pset, pswp);
  BYTE ab[CB_PROFILE_WINDOW];
  PackWindowPlacement(pswp, ab);
  BOOL fOk = fseek(hf, (long)CB_PROFILE_SETTINGS, SEEK_SET) == 0 && WriteAll(hf, ab, sizeof(ab));
  return fclose(hf) == 0 && fOk;
}

void ReadProfile(const char* pszIni) {
  ResolveProfileName(pszIni, szProfileName);
  fProfileRead = ReadProfileFile(szProfileName, &Settings, &swpWindow);
}

void WriteProfile() { WriteProfileFile(szProfileName, &Settings, &swpWindow); }

void WriteWindowPlacement() { WriteWindowPlacementFile(szProfileName, &Settings, &swpWindow); }

BOOL IsOptionArgument(const char* pszArg) {
  if (pszArg[0] == '-') return TRUE;
  if (pszArg[0] != '/') return FALSE;
  // "INI=" is tested first because its value may be a path: "/INI=/home/me/o.ini" would otherwise
  // fail the search for "/" and ".". A lone "/tmp" counts as an option.
  return PrefixMatches(pszArg + 1, "INI=", 4) || strpbrk(pszArg + 1, "/.") == NULL;
}

const char* FindProfileOption(int argc, char** argv) {
  // The result points into argv itself, past the sign and the four characters of "INI=".
  for (int i = 1; i < argc; i++)
    if (IsOptionArgument(argv[i]) && PrefixMatches(argv[i] + 1, "INI=", 4)) return argv[i] + 5;
  return NULL;
}

void ApplyOptions(int argc, char** argv, BOOL* pfIdle, BOOL* pfPalMgr) {
  for (int i = 1; i < argc; i++) {
    if (!IsOptionArgument(argv[i])) continue;
    const char* psz = argv[i] + 1;
    // Only the prefix counts, so "-idle" works like "-IDLE_LOAD". Without a match the flag keeps
    // the value the caller put in.
    if (PrefixMatches(psz, "IDLE_LOAD", 4))
      *pfIdle = TRUE;
    else if (PrefixMatches(psz, "NO_IDLE_LOAD", 7))
      *pfIdle = FALSE;
    if (PrefixMatches(psz, "PAL_MAN", 3))
      *pfPalMgr = TRUE;
    else if (PrefixMatches(psz, "NO_PAL_MAN", 6))
      *pfPalMgr = FALSE;
  }
}

ULONG TakeFileArgument(int argc, char** argv, char* pszStartFile, char* pszLastDir) {
  for (int i = 1; i < argc; i++) {
    if (IsOptionArgument(argv[i])) continue;
    pszStartFile[0] = '\0';
    AppendBounded(pszStartFile, argv[i], strlen(argv[i]));
    // The length is measured on the cut copy, so it stays within that buffer. "/home/me/x.gif"
    // gives 9 characters, "/home/me/".
    AppendBounded(pszLastDir, pszStartFile, DirectoryPartLength(pszStartFile));
    return strpbrk(pszStartFile, "*?;") ? START_WILDCARD : START_FILE;
  }
  return 0;
}

void ProcessCommandLine(int argc, char** argv) {
  ReadProfile(FindProfileOption(argc, argv));
  // Options change these copies and not Settings, so a later WriteProfile does not store a
  // command-line override. The copying must follow the read and precede ApplyOptions.
  fPalMgrInUse = Settings.fUsePaletteManager;
  fSmoothInUse = Settings.fSmoothPaletteChange;
  fIdleInUse = Settings.fIdleLoading;
  fOwnScalingInUse = Settings.fOwnScaling;
  ApplyOptions(argc, argv, &fIdleInUse, &fPalMgrInUse);
  fStartFlags = TakeFileArgument(argc, argv, szStartFile, szLastDir);
}
