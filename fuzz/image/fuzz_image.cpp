// libFuzzer target for one of the image decoders, driven through LoadImageFile as the
// viewer loads a file: the input is written to a scratch file whose first two bytes are
// forced to the format's signature (FUZZ_FORMAT_GIF, _BMP or _JPEG at compile time).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "viewer/image/loader.h"

namespace {

char szScratch[64];

BOOL FuzzProgress(ULONG, ULONG, ULONG)
{
    return 0;
}

void RemoveScratch()
{
    if (szScratch[0])
        unlink(szScratch);
}

const char *ScratchName()
{
    if (!szScratch[0]) {
        snprintf(szScratch, sizeof(szScratch), "/tmp/ogle-fuzz-%ld.img", (long)getpid());
        atexit(RemoveScratch);
    }
    return szScratch;
}

void ForceSignature(std::vector<uint8_t> &ab)
{
    if (ab.size() < 2)
        ab.resize(2);
#if defined(FUZZ_FORMAT_GIF)
    ab[0] = 'G';
    ab[1] = 'I';
#elif defined(FUZZ_FORMAT_BMP)
    ab[0] = 'B';
    ab[1] = ab[1] == 'A' ? 'A' : 'M';
#elif defined(FUZZ_FORMAT_JPEG)
    ab[0] = 0xFF;
    ab[1] = 0xD8;
#else
#error "FUZZ_FORMAT_GIF, FUZZ_FORMAT_BMP or FUZZ_FORMAT_JPEG must be defined"
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    std::vector<uint8_t> ab(pb, pb + cb);
    ForceSignature(ab);
    FILE *hf = fopen(ScratchName(), "wb");
    if (!hf)
        return 0;
    fwrite(ab.data(), 1, ab.size(), hf);
    fclose(hf);

    std::atomic<BOOL> fCancel(0);
    LOADOPTIONS opt = {};
    opt.fPaletteManager = cb % 4 == 1; // the quantising path for one input in four, by length
    opt.pfCancelLoad = &fCancel;
    opt.pfnProgress = FuzzProgress;
    ImageRecord *pimg = NULL;
    LoadImageFile(&pimg, ScratchName(), &opt);
    if (pimg) {
        // Touch every pixel byte the record claims, so that a short buffer shows.
        ULONG cbRow = ImageStride(pimg->bmi.hdr.cx, pimg->bmi.hdr.cBitCount);
        volatile BYTE bSum = 0;
        size_t cbAll = (size_t)cbRow * pimg->bmi.hdr.cy;
        for (size_t i = 0; i < cbAll; i += 61)
            bSum = bSum + pimg->pbBits[i];
        if (cbAll)
            bSum = bSum + pimg->pbBits[cbAll - 1];
        FreeImageRecord(pimg);
    }
    return 0;
}
