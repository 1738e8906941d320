// The viewer's message table as resource data (errors 1000-1014, progress texts
// 1100-1105, the restart notice 2000) and the lookup by id, which takes the JPEG
// messages 1200-1235 from the JPEG message table.
#include "viewer/image/messages.h"

#include "viewer/image/jpegmsg.h"

#include <cstdio>

namespace {

// Maps a message id to its text in two stages: a scan of a constant table of id and text pairs,
// then the JPEG table for an id the scan misses. The formatter uses that lookup and writes a
// substitute text when both stages find nothing.
struct MESSAGEENTRY {
  ULONG ulId;
  const char* pszText;
};

const MESSAGEENTRY aMessages[] = {
    {1000, "Cannot open input file."},
    {1001, "Cannot open output file."},
    {1002, "Unrecognized file format."},
    {1003, "Not enough memory."},
    {1005, "File write error."},
    {1006, "File read error."},
    {1007, "Data overrun (superfluous pixel data)."},
    {1008, "Unexpected end of file."},
    {1009, "Unknown compression method."},
    {1010, "Data integrity error."},
    {1011, "Data incomplete (missing pixel data)."},
    {1012, "Debug message, please inform author!"},
    {1013, "Message %08X not found."},
    {1014, "Error in JPEG data"},
    {1100, "Reading..."},
    {1101, "Decompressing..."},
    {1102, "Quantizing..."},
    {1103, "Decoding..."},
    {1104, "Analyzing..."},
    {1105, "Converting..."},
    {2000,
     "You have changed a setting that cannot be activated while Ogle is running. "
     "Please restart Ogle to enable the new settings."},
};

}  // namespace

const char* ImageMessageText(ULONG ulId) {
  for (const MESSAGEENTRY& e : aMessages)
    if (e.ulId == ulId) return e.pszText;
  return JpegMessageText(ulId);
}

char* FormatImageMessage(ULONG ulId, char* psz, size_t cb) {
  // With cb 0 there is no room even for the terminator, so psz goes back unwritten.
  if (!psz || cb == 0) return psz;
  const char* pszText = ImageMessageText(ulId);
  // The text is an argument to %s, not the format: message 1013 itself contains %08X, which
  // snprintf would otherwise try to fill.
  if (pszText)
    snprintf(psz, cb, "%s", pszText);
  else
    snprintf(psz, cb, "Message %08X not found.", (unsigned)ulId);
  return psz;
}
