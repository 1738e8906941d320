// The JPEG messages of ogle's message table (ids 1200 to 1235) and the table that
// maps the JPEG library's own condition codes onto the viewer's message ids.
#pragma once

#include "viewer/image/imagerec.h"

enum : ULONG {
  MSG_JPEG_FIRST = 1200,
  MSG_JPEG_NOT_REACHED = 1212,        // "Should not get here!"
  MSG_JPEG_OUTPUT_COLORSPACE = 1235,  // "Output must be grayscale or RGB"
  MSG_JPEG_LAST = 1235,
  // A fatal library condition without a row of its own: "Error in JPEG data".
  MSG_JPEG_UNMAPPED = 1014,
};

// The text of a JPEG message id (1200..1235), or NULL for any other id.
const char* JpegMessageText(ULONG ulId);

// The viewer's message id for one of the JPEG library's condition codes (its
// msg_code), raised while the segment of marker nMarker was read (0 when none or
// unknown). Every code has a row in the table: most map into 1200..1235; the library's
// out-of-memory condition maps to 1003 and its read error to 1006; conditions that only
// a wrong use of the library can raise map to 1212; a code the table does not know
// gives MSG_JPEG_UNMAPPED.
ULONG JpegMessageForCode(int nCode, int nMarker);
