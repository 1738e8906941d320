// ogle's texts: the frame title, numbers with thousands separators, the fields of the
// image information dialog, the adjustment entry fields and the conversion of a typed
// value to a slider arm, and the directory part of a file name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "viewer/image/imagerec.h"

// The product name and version, also the title without an image.
inline constexpr const char* OGLE_TITLE = "Ogle v1.00";

// The name after its directory (after the last ':', '\' or '/').
const char* NameWithoutDirectory(const char* pszName);
// Length of the directory part: through the last ':', '\' or '/', 0 without one.
size_t DirectoryPartLength(const char* pszName);

// The frame title for the image, or "Ogle v1.00" for none, into psz (cb bytes, cut to
// fit). Returns psz.
char* FormatTitle(const ImageRecord* pimg, char* psz, size_t cb);

// Decimal digits of ull with "," after every third digit from the right. Returns psz.
char* FormatThousands(unsigned long long ull, char* psz, size_t cb);

// The image information dialog's field texts (controls 170 to 176).
struct IMAGEINFOTEXTS {
  char szFileName[260];  // 170: the name without its directory
  char szFileSize[64];   // 171: "1,536 bytes (2 kb)"
  char szFormat[32];     // 172: the sub-format's name
  char szImageSize[64];  // 173: "640 x 480 pixels"
  char szDataSize[64];   // 174: the pixel data's bytes and kb
  char szColorSpace[8];  // 175: "YCbCr" or "RGB"
  char szColors[64];     // 176: shades, true colours or "Counting..."
};
void FormatImageInfo(const ImageRecord* pimg, IMAGEINFOTEXTS* pinfo);

// An adjustment entry field's text for lValue: while the field has the focus "%+ld"
// (empty for 0), otherwise "%+ld%%" ("0%" for 0). Returns psz.
char* FormatAdjustValue(LONG lValue, BOOL fFocused, char* psz, size_t cb);
// The value typed into an entry field: its first 5 characters read as a decimal long
// (strtol's rules; 0 when there is no number).
LONG EntryFieldValue(const char* pszText);
// The slider arm position for a value: value + 100, clamped to 0..200.
LONG ArmPositionForValue(LONG lValue);
