// ogle's settings profile and command line: the 116-byte settings block and the 36-byte
// window placement of the 152-byte profile file (little-endian, field by field), where the
// profile is found, when it is read and written, and the options and file argument.
#pragma once

#include <cstddef>

#include "pm/pmdef.h"

// The settings block, fields in file order (116 bytes in memory as in the file).
struct OGLESETTINGS {
  char achHeader[22];  // "Ogle" + 8 blanks + "Profile", 0x0A, 0x1A, 0x00
  USHORT usPadding;
  BOOL fCenterImage;
  BOOL fStretchToWindow;
  BOOL fFsCenterImage;
  BOOL fFsStretchSmall;
  BOOL fFsShrinkLarge;
  BOOL fSizeWindowToImage;
  BOOL fRefitAfterRotate;
  BOOL fKeepOnScreen;
  BOOL fMoveToTopLeft;
  BOOL fStartMinimized;
  BOOL fAutoFullScreen;
  BOOL fProgressWhenVisible;
  BOOL fShowProgress;
  BOOL fUsePaletteManager;
  BOOL fSmoothPaletteChange;
  BOOL fFsOverrideColors;
  BOOL fOwnScaling;
  BOOL fIdleLoading;
  ULONG ulReserved1;  // 1, kept as read
  ULONG ulReserved2;  // 0
  ULONG ulReserved3;  // 5
  BOOL fFsShowPointer;
  ULONG ulReserved4;  // 0
};
static_assert(sizeof(OGLESETTINGS) == 116);

inline constexpr size_t CB_PROFILE_SETTINGS = 116;
inline constexpr size_t CB_PROFILE_WINDOW = 36;
inline constexpr size_t CB_PROFILE = CB_PROFILE_SETTINGS + CB_PROFILE_WINDOW;
inline constexpr size_t CCH_OGLE_PATH = 260;  // file names and directories

// fStartFlags
inline constexpr ULONG START_WILDCARD = 1;  // the argument is a pattern: the Open dialog comes up
inline constexpr ULONG START_FILE = 2;      // the argument is a file to load

// The settings in force and the start-up state.
extern OGLESETTINGS Settings;
extern SWP swpWindow;                      // placement read from the profile, written at shutdown
extern BOOL fProfileRead;                  // a valid settings block was read
extern char szProfileName[CCH_OGLE_PATH];  // the profile's name, resolved by ReadProfile
extern BOOL fPalMgrInUse;
extern BOOL fSmoothInUse;
extern BOOL fIdleInUse;
extern BOOL fOwnScalingInUse;
extern char szStartFile[CCH_OGLE_PATH];
extern char szLastDir[CCH_OGLE_PATH];
extern ULONG fStartFlags;

// The default block, header included.
void DefaultSettings(OGLESETTINGS* pset);

// The block and the placement as file bytes, and back. UnpackSettings is FALSE (and
// leaves *pset alone) when the header is not the profile header. The placement's two
// handles are stored as 32-bit words.
void PackSettings(const OGLESETTINGS* pset, BYTE* pb);
BOOL UnpackSettings(const BYTE* pb, OGLESETTINGS* pset);
void PackWindowPlacement(const SWP* pswp, BYTE* pb);
void UnpackWindowPlacement(const BYTE* pb, SWP* pswp);

// The profile's name: pszIni when given (not NULL), else $OGLE_INI, else "Ogle.INI";
// cut to 259 characters.
void ResolveProfileName(const char* pszIni, char* pszOut);

// The file forms. ReadProfileFile gives the defaults and a zero placement for a missing
// file, one shorter than 116 bytes or one with a wrong header, and TRUE when the block
// was valid; the placement is taken only when all 36 bytes of it are there.
// WriteProfileFile writes the block, then the placement only when the block was written
// whole; WriteWindowPlacementFile rewrites offset 116 on of an existing file, else
// creates the file with both blocks. Both are TRUE when everything was written.
BOOL ReadProfileFile(const char* pszName, OGLESETTINGS* pset, SWP* pswp);
BOOL WriteProfileFile(const char* pszName, const OGLESETTINGS* pset, const SWP* pswp);
BOOL WriteWindowPlacementFile(const char* pszName, const OGLESETTINGS* pset, const SWP* pswp);

// The same on the globals: ReadProfile resolves szProfileName from the INI= name (or
// NULL) and reads Settings, swpWindow and fProfileRead; the writes ignore failures.
void ReadProfile(const char* pszIni);
void WriteProfile();
void WriteWindowPlacement();

// The command line. An option starts with "-", or with "/" when the rest begins with
// "INI=" or holds no further "/" and no "." (so that an absolute file name such as
// /home/me/x.gif is a file argument, not an option).
BOOL IsOptionArgument(const char* pszArg);
// The name after the first option "INI=" (case-insensitive) among argv[1..argc-1], or NULL.
const char* FindProfileOption(int argc, char** argv);
// IDLE_LOAD / NO_IDLE_LOAD set or clear *pfIdle, PAL_MAN / NO_PAL_MAN *pfPalMgr, by their
// leading 4, 7, 3 and 6 characters; the last matching option wins.
void ApplyOptions(int argc, char** argv, BOOL* pfIdle, BOOL* pfPalMgr);
// The first argument that is not an option goes to pszStartFile, its directory part
// (through the last ':', '\' or '/') is appended to pszLastDir; returns the start flags
// (START_WILDCARD for "*", "?" or ";", else START_FILE; 0 without a file argument).
ULONG TakeFileArgument(int argc, char** argv, char* pszStartFile, char* pszLastDir);
// The command line at start, on the globals: the profile read, the settings in force taken
// from it, the options applied, the file argument taken.
void ProcessCommandLine(int argc, char** argv);
