// The JPEG loader's second entry point, for the loader without the palette manager:
// LoadJPEG with the conversion of a colour picture to blue, green, red done as the rows
// arrive, into a buffer of its own beside the decoded samples.
#pragma once

#include "viewer/image/imagerec.h"

// Does all that LoadJPEG does (pbBits, ulError, the record's fields, the same pixels), and
// for a colour file also makes a second buffer of pbBits' size holding every row of
// pbBits converted by YCbCrToBGR (row padding 0), handed to the caller in *ppbBGR. For
// a file of several scans the second buffer is made and filled after decoding, when the
// library has released its coefficients. When the second buffer cannot be made,
// *ppbBGR is NULL and the rows of pbBits are converted in place instead. For a grey
// file, or when pbBits is never made, *ppbBGR is NULL and pbBits is as LoadJPEG leaves
// it; after a cancellation through the progress callback nothing is converted.
void LoadJPEGToBGR(ImageRecord* pimg, PBYTE* ppbBGR);
