// pmdos.h: the control-program calls -- directory search, the current disk and directory, and
// started programs -- with their records and error numbers.
#pragma once

#include "pm/pmdef.h"

// ---- control program: files, directory search, started programs -----------------------------------

inline constexpr ULONG NO_ERROR = 0;
inline constexpr ULONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr ULONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr ULONG ERROR_INVALID_HANDLE = 6;
inline constexpr ULONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr ULONG ERROR_INVALID_DRIVE = 15;
inline constexpr ULONG ERROR_NO_MORE_FILES = 18;
inline constexpr ULONG ERROR_INVALID_PARAMETER = 87;
inline constexpr ULONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr ULONG ERROR_INVALID_LEVEL = 124;

// Attributes for DosFindFirst: FILE_NORMAL finds plain files; FILE_DIRECTORY adds directories,
// FILE_HIDDEN names that begin with a dot.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;
inline constexpr ULONG FIL_STANDARD = 1;
#define HDIR_SYSTEM ((HDIR)1)
#define HDIR_CREATE ((HDIR)(-1))
#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

typedef struct _FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
} FDATE;
typedef struct _FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
} FTIME;

// One found directory entry (level FIL_STANDARD).
typedef struct _FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

// DosExecPgm.
inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG EXEC_ASYNC = 1;
inline constexpr ULONG EXEC_ASYNCRESULT = 2;
inline constexpr ULONG EXEC_BACKGROUND = 4;
typedef struct _RESULTCODES {
  ULONG codeTerminate;
  ULONG codeResult;  // EXEC_ASYNC: the process id
} RESULTCODES, *PRESULTCODES;

// DosStartSession: PgmName is the program (looked up on PATH when it has no slash); PgmInputs, when
// not empty, is its one argument, passed as it is (no shell, no splitting). The other fields are
// kept for the caller's record; the program always runs as an independent process.
inline constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
inline constexpr USHORT SSF_RELATED_CHILD = 1;
inline constexpr USHORT SSF_FGBG_FORE = 0;
inline constexpr USHORT SSF_FGBG_BACK = 1;
typedef struct _STARTDATA {
  USHORT Length;   // sizeof(STARTDATA)
  USHORT Related;  // SSF_RELATED_INDEPENDENT
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;
  PBYTE PgmInputs;
  PBYTE TermQ;
  PBYTE Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;  // receives the program name when it cannot be started
  ULONG ObjectBuffLen;
} STARTDATA, *PSTARTDATA;

// ---- control program ------------------------------------------------------------------------------

// Directory search over a pattern ("*.src", "dir/*.gif"); names in sorted order; letters match
// regardless of case. *pcFileNames entries per call (1 is what the programs ask).
APIRET DosFindFirst(PCSZ pszPattern, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                    ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);
// On this platform there is one drive, number 1, and its root is "/": the current directory is
// the working directory without its leading "/" (empty at the root), so "/" + dir is absolute.
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
// Starts argv[0] (looked up on PATH when it has no slash) with argv (NULL-terminated) as a detached
// process: no shell, never waited for, no zombie left. 0 when it started, else the spawn's error
// number; then pObjname receives the program name. pEnv NULL: the caller's environment.
// EXEC_ASYNC sets pRes->codeResult to the process id. pName is the program if argv[0] is NULL.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, const char* const* argv, const char* const* pEnv,
                  PRESULTCODES pRes, PCSZ pName);
// Starts psd->PgmName with psd->PgmInputs as its one argument (none when empty), as DosExecPgm.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);

// ---- threads ------------------------------------------------------------------------------------

typedef TID* PTID;
typedef void (*PFNTHREAD)(ULONG_PTR ulParam);
inline constexpr ULONG CREATE_READY = 0;
// Starts pfn(ulParam) on a new thread; *ptid receives its id (never 0). cbStack is the least stack
// the thread gets (the toolkit's threads want more than the platform's small stacks, so at least
// 256 KiB is given).
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR ulParam, ULONG flag, ULONG cbStack);
inline constexpr ULONG DCWW_WAIT = 0;
inline constexpr ULONG DCWW_NOWAIT = 1;
inline constexpr ULONG ERROR_THREAD_NOT_TERMINATED = 294;
inline constexpr ULONG ERROR_INVALID_THREADID = 309;
// Waits for the thread to end (DCWW_NOWAIT: only looks). While it waits, messages sent to the
// calling thread by other threads are answered, so a thread that sends to this one can finish.
APIRET DosWaitThread(PTID ptid, ULONG option);
// Priority classes. On this platform: the idle-time class is the kernel's idle scheduling class,
// the fixed-high class a raised priority (nice -5) where the process may raise it (best effort),
// the regular class nice 0; the delta is added within the class as far as the kernel allows.
inline constexpr ULONG PRTYS_PROCESS = 0;
inline constexpr ULONG PRTYS_THREAD = 2;
inline constexpr ULONG PRTYC_NOCHANGE = 0;
inline constexpr ULONG PRTYC_IDLETIME = 1;
inline constexpr ULONG PRTYC_REGULAR = 2;
inline constexpr ULONG PRTYC_TIMECRITICAL = 3;
inline constexpr ULONG PRTYC_FOREGROUNDSERVER = 4;
// tid 0: the calling thread.
APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG tid);
// The calling thread's class and niceness as this platform gave them (for tests).
APIRET PmQueryThreadPriority(PULONG pulClass, PLONG plNice);
APIRET DosSleep(ULONG msec);

// ---- system information -------------------------------------------------------------------------

inline constexpr ULONG QSV_TOTPHYSMEM = 17;  // bytes of memory (saturated at 4294967295)
inline constexpr ULONG QSV_VERSION_MAJOR = 11;
inline constexpr ULONG QSV_VERSION_MINOR = 12;
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
// The bytes of physical memory, not cut to 32 bits.
uint64_t PmQueryPhysicalMemory(void);
