// The JPEG messages of ogle's message table (ids 1200 to 1235) and the table that
// maps the JPEG library's own condition codes onto them.
#pragma once

#include "viewer/image/imagerec.h"

enum : ULONG {
    MSG_JPEG_FIRST = 1200,
    MSG_JPEG_OUTPUT_COLORSPACE = 1235, // "Output must be grayscale or RGB"
    MSG_JPEG_LAST = 1235,
};

// The text of a JPEG message id (1200..1235), or NULL for any other id.
const char *JpegMessageText(ULONG ulId);

// The viewer's message id for one of the JPEG library's condition codes (its
// msg_code). Codes without a counterpart of their own map to 1233 "Unexpected
// marker" when they concern the marker structure and otherwise to the nearest row of
// the table; see jpegmsg.cpp.
ULONG JpegMessageForCode(int nCode);
