// The viewer's message table: the error, progress, JPEG and restart-notice texts by id,
// as the program's resource data, and the lookup by id.
#pragma once

#include <cstddef>

#include "viewer/image/imagerec.h"

// Message ids of the viewer.
enum : ULONG {
  MSG_CANNOT_OPEN_INPUT = 1000,
  MSG_CANNOT_OPEN_OUTPUT = 1001,
  MSG_UNRECOGNIZED_FORMAT = 1002,
  MSG_NOT_ENOUGH_MEMORY = 1003,
  MSG_FILE_WRITE_ERROR = 1005,
  MSG_FILE_READ_ERROR = 1006,
  MSG_DATA_OVERRUN = 1007,
  MSG_UNEXPECTED_EOF = 1008,
  MSG_UNKNOWN_COMPRESSION = 1009,
  MSG_DATA_INTEGRITY = 1010,
  MSG_DATA_INCOMPLETE = 1011,
  MSG_DEBUG = 1012,
  MSG_NOT_FOUND = 1013,
  MSG_JPEG_ERROR = 1014,
  MSG_PROGRESS_READING = 1100,
  MSG_PROGRESS_DECOMPRESSING = 1101,
  MSG_PROGRESS_QUANTIZING = 1102,
  MSG_PROGRESS_DECODING = 1103,
  MSG_PROGRESS_ANALYZING = 1104,
  MSG_PROGRESS_CONVERTING = 1105,
  MSG_RESTART_NOTICE = 2000,
};

// The text of a message id, or NULL when the table has none (ids 1200 to 1235 come from
// the JPEG message table).
const char* ImageMessageText(ULONG ulId);

// The text of ulId copied into psz (cb bytes, cut to fit, always terminated); an id
// without text gives "Message %08X not found." with the id. Returns psz.
char* FormatImageMessage(ULONG ulId, char* psz, size_t cb);
