// The JPEG messages of ogle's message table (ids 1200 to 1235) and the one table that
// maps the JPEG library's condition codes onto the viewer's message ids.
#include "viewer/image/jpegmsg.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The position is the numbering: an entry's index is its message id minus MSG_JPEG_FIRST, so id
// 1203 is entry 3. The declared size is 1235 - 1200 + 1 = 36. One text too many fails to compile,
// but a dropped line or a missing comma between two strings still compiles, moves every later text
// down by one id and leaves NULL in the last entry.
const char* const apszJpegMessages[MSG_JPEG_LAST - MSG_JPEG_FIRST + 1] = {
    "Bogus JPEG colorspace",                              // 1200
    "Unsupported JPEG colorspace",                        // 1201
    "Unsupported color conversion request",               // 1202
    "Use of undefined Huffman table",                     // 1203
    "Arithmetic coding not supported",                    // 1204
    "Bogus sampling factors",                             // 1205
    "Empty JPEG file",                                    // 1206
    "Too many components for interleaved scan",           // 1207
    "Invalid image width",                                // 1208
    "Sampling factors too large for interleaved scan",    // 1209
    "CCIR601 upsampling not implemented yet",             // 1210
    "Fractional upsampling not implemented yet",          // 1211
    "Should not get here!",                               // 1212
    "2-pass quantization only handles YCbCr input",       // 1213
    "Empty JPEG image (DNL not supported)",               // 1214
    "Unsupported JPEG data precision",                    // 1215
    "Bogus SOF length",                                   // 1216
    "Invalid component number in SOS",                    // 1217
    "Bogus DHT counts",                                   // 1218
    "Bogus length in DRI",                                // 1219
    "Corrupt JPEG data: premature end of data segment",   // 1220
    "Corrupt JPEG data: bad Huffman code",                // 1221
    "Did not expect more than one scan",                  // 1222
    "Premature EOF in JPEG file",                         // 1223
    "Corrupt JPEG data: extraneous bytes before marker",  // 1224
    "Cannot quantize more than 4 color components",       // 1225
    "Bogus DHT index",                                    // 1226
    "Bogus DAC index",                                    // 1227
    "Bogus DAC value",                                    // 1228
    "Bogus table number",                                 // 1229
    "Unsupported JFIF revision number",                   // 1230
    "Warning: unknown JFIF revision number",              // 1231
    "Unsupported SOF marker type",                        // 1232
    "Unexpected marker",                                  // 1233
    "Corrupt JPEG data: found marker instead of RST",     // 1234
    "Output must be grayscale or RGB",                    // 1235
};

// A library condition and the viewer's id for it. ulMarker, when not 0, restricts the
// row to conditions raised while that marker's segment is read (the library uses one
// code for a bad length of every marker).
struct JPEGCODEMAP {
  // The library's msg_code, a JERR_ or JWRN_ constant from jerror.h. Several codes may share one
  // id, and a code may have more than one row if the rows differ in nMarker.
  int nCode;
  // With 0 the row matches whatever marker the caller passes; any other value must be equal to it.
  int nMarker;
  // Usually an id with a text in apszJpegMessages, but 1003 and 1006 lie outside that table, so
  // JpegMessageText gives NULL for them.
  ULONG ulId;
};

// The second byte of the DRI marker (FF DD). The library's unread_marker, which
// JpegLibraryErrorExit passes on, also leaves out the FF, so the two compare directly.
constexpr int MARKER_DRI = 0xDD;

// Fatal conditions first, then the warnings (which are dropped, but keep their ids).
// Conditions that only a wrong call of the library can raise map to 1212.
const JPEGCODEMAP aCodeMap[] = {
    {JERR_BAD_J_COLORSPACE, 0, 1200},
    {JERR_BAD_IN_COLORSPACE, 0, 1201},
    {JERR_COMPONENT_COUNT, 0, 1207},
    {JERR_CONVERSION_NOTIMPL, 0, 1202},
    {JERR_NOT_COMPILED, 0, 1202},
    {JERR_NO_HUFF_TABLE, 0, 1203},
    {JERR_HUFF_MISSING_CODE, 0, 1203},
    {JERR_ARITH_NOTIMPL, 0, 1204},
    {JERR_BAD_SAMPLING, 0, 1205},
    {JERR_INPUT_EMPTY, 0, 1206},
    {JERR_NO_SOI, 0, 1206},
    {JERR_IMAGE_TOO_BIG, 0, 1208},
    {JERR_WIDTH_OVERFLOW, 0, 1208},
    {JERR_BAD_MCU_SIZE, 0, 1209},
    {JERR_CCIR601_NOTIMPL, 0, 1210},
    {JERR_FRACT_SAMPLE_NOTIMPL, 0, 1211},
    {JERR_EMPTY_IMAGE, 0, 1214},
    {JERR_BAD_PRECISION, 0, 1215},
    {JERR_BAD_LENGTH, MARKER_DRI, 1219},
    {JERR_BAD_LENGTH, 0, 1216},
    {JERR_BAD_COMPONENT_ID, 0, 1217},
    {JERR_BAD_PROGRESSION, 0, 1217},
    {JERR_BAD_HUFF_TABLE, 0, 1218},
    {JERR_HUFF_CLEN_OVERFLOW, 0, 1218},
    {JERR_BAD_DCT_COEF, 0, 1221},
    {JERR_EOI_EXPECTED, 0, 1222},
    {JERR_INPUT_EOF, 0, 1223},
    {JERR_QUANT_COMPONENTS, 0, 1225},
    {JERR_DHT_INDEX, 0, 1226},
    {JERR_DAC_INDEX, 0, 1227},
    {JERR_DAC_VALUE, 0, 1228},
    {JERR_DQT_INDEX, 0, 1229},
    {JERR_NO_QUANT_TABLE, 0, 1229},
    {JERR_NO_ARITH_TABLE, 0, 1229},
    {JERR_MISMATCHED_QUANT_TABLE, 0, 1229},
    {JERR_SOF_UNSUPPORTED, 0, 1232},
    {JERR_UNKNOWN_MARKER, 0, 1233},
    {JERR_SOF_DUPLICATE, 0, 1233},
    {JERR_SOF_NO_SOS, 0, 1233},
    {JERR_SOI_DUPLICATE, 0, 1233},
    {JERR_SOS_NO_SOF, 0, 1233},
    {JERR_NO_IMAGE, 0, 1233},
    {JERR_OUT_OF_MEMORY, 0, 1003},
    {JERR_FILE_READ, 0, 1006},
    {JERR_BAD_ALIGN_TYPE, 0, 1212},
    {JERR_BAD_ALLOC_CHUNK, 0, 1212},
    {JERR_BAD_BUFFER_MODE, 0, 1212},
    {JERR_BAD_DCTSIZE, 0, 1212},
    {JERR_BAD_LIB_VERSION, 0, 1212},
    {JERR_BAD_POOL_ID, 0, 1212},
    {JERR_BAD_STATE, 0, 1212},
    {JERR_BAD_STRUCT_SIZE, 0, 1212},
    {JERR_BAD_VIRTUAL_ACCESS, 0, 1212},
    {JERR_BUFFER_SIZE, 0, 1212},
    {JERR_CANT_SUSPEND, 0, 1212},
    {JERR_MODE_CHANGE, 0, 1212},
    {JERR_NOTIMPL, 0, 1212},
    {JERR_TOO_LITTLE_DATA, 0, 1212},
    {JERR_VIRTUAL_BUG, 0, 1212},
    {JERR_BAD_CROP_SPEC, 0, 1212},
    {JWRN_HIT_MARKER, 0, 1220},
    {JWRN_HUFF_BAD_CODE, 0, 1221},
    {JWRN_ARITH_BAD_CODE, 0, 1221},
    {JWRN_NOT_SEQUENTIAL, 0, 1222},
    {JWRN_TOO_MUCH_DATA, 0, 1222},
    {JWRN_JPEG_EOF, 0, 1223},
    {JWRN_EXTRANEOUS_DATA, 0, 1224},
    {JWRN_JFIF_MAJOR, 0, 1231},
    {JWRN_MUST_RESYNC, 0, 1234},
    {JWRN_BOGUS_PROGRESSION, 0, 1234},
    {JWRN_ADOBE_XFORM, 0, 1201},
};

}  // namespace

// The text is a string constant and must not be freed. A caller has to expect NULL even for
// results of JpegMessageForCode, since 1003, 1006 and 1014 have no text here.
const char* JpegMessageText(ULONG ulId) {
  // Must come before the subtraction: ids are unsigned, so 1199 - 1200 would wrap to a huge index.
  if (ulId < MSG_JPEG_FIRST || ulId > MSG_JPEG_LAST) return NULL;
  return apszJpegMessages[ulId - MSG_JPEG_FIRST];
}

// Searches the table from the top and takes the first row that fits, so a row with a marker must
// stand before the general row of the same code. JERR_BAD_LENGTH with marker 0xDD gives 1219, with
// 0xC4 or 0 it gives 1216; with the two rows swapped, 1219 could never be returned.
ULONG JpegMessageForCode(int nCode, int nMarker) {
  // JpegLibraryEmitMessage also comes here for trace messages, whose codes have no row: they run
  // through the whole table and the resulting id is dropped.
  for (const JPEGCODEMAP& m : aCodeMap)
    if (m.nCode == nCode && (m.nMarker == 0 || m.nMarker == nMarker)) return m.ulId;
  // Not 0, because the error exit stores the result in ulError, where 0 means that no error
  // occurred.
  return MSG_JPEG_UNMAPPED;
}
