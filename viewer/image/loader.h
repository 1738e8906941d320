// The loader's decode path: LoadImageFile opens a file (retrying a bare name with the
// extensions of the type list), dispatches on its first bytes to a decoder, and does the
// colour steps that follow decoding. Threads and dialogs are the caller's.
#pragma once

#include <atomic>

#include "viewer/image/imagerec.h"

// One entry of the type list: a type name and its file pattern.
struct IMAGETYPE {
  char szName[32];
  char szPattern[32];
};

// The type list, NULL-terminated: Bitmap *.BMP, Graphics Interchange Format *.GIF,
// JPEG File Interchange Format *.JPG, in this order.
extern const IMAGETYPE* const apImageTypes[];

// What the caller of the pipeline supplies instead of window globals.
struct LOADOPTIONS {
  BOOL fPaletteManager;                   // quantise true-colour images to 256 colours
  std::atomic<BOOL>* pfCancelLoad;        // cleared when the file starts, set by Stop; may be NULL
  PFNPROGRESS pfnProgress;                // the progress callback, NULL without a progress dialog
  void (*pfnPercent)(ULONG ulPercent);    // moves the progress dialog's slider, or NULL
  void (*pfnTitle)(const char* pszName);  // titles the progress dialog, or NULL
};

// Loads one file. *ppimg receives the new record or NULL; the result is a message id
// (0 = none): an error when *ppimg is NULL, a decoder's warning when it is not. A
// cancelled load gives 0 and no record. popt may be NULL: no palette manager, no progress.
ULONG LoadImageFile(ImageRecord** ppimg, const char* pszName, const LOADOPTIONS* popt);
