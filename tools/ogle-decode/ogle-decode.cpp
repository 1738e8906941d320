// ogle-decode: decodes one image file headlessly exactly as the viewer's loader does
// and writes it as an RGB PAM, printing the record's figures on one line.
// Usage: ogle-decode [--palette-manager] FILE OUT.pam
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/image/imagerec.h"
#include "viewer/image/loader.h"
#include "viewer/image/messages.h"

namespace {

// Writes the record as an RGB PAM, top row first: 8-bit images through their colour
// table, 24-bit ones from blue, green, red. Returns 0 or a message id.
ULONG WritePAM(const ImageRecord *pimg, const char *pszOut)
{
    FILE *hf = fopen(pszOut, "wb");
    if (!hf)
        return MSG_CANNOT_OPEN_OUTPUT;
    ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
    BOOL f24 = pimg->bmi.hdr.cBitCount == 24;
    size_t cbStride = ImageStride(cx, f24 ? 24 : 8);
    fprintf(hf, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", (unsigned)cx,
            (unsigned)cy);
    BYTE *pbRow = (BYTE *)malloc((size_t)cx * 3 + 1);
    if (!pbRow) {
        fclose(hf);
        return MSG_NOT_ENOUGH_MEMORY;
    }
    BOOL fOk = 1;
    for (ULONG y = 0; y < cy && fOk; y++) {
        const BYTE *pbIn = pimg->pbBits + (size_t)(cy - 1 - y) * cbStride;
        BYTE *pb = pbRow;
        for (ULONG x = 0; x < cx; x++, pb += 3) {
            if (f24) {
                pb[0] = pbIn[3 * x + 2];
                pb[1] = pbIn[3 * x + 1];
                pb[2] = pbIn[3 * x];
            } else {
                const RGB2 &rgb = pimg->bmi.argbColor[pbIn[x]];
                pb[0] = rgb.bRed;
                pb[1] = rgb.bGreen;
                pb[2] = rgb.bBlue;
            }
        }
        fOk = fwrite(pbRow, 3, cx, hf) == cx;
    }
    free(pbRow);
    if (fclose(hf) != 0)
        fOk = 0;
    return fOk ? 0u : (ULONG)MSG_FILE_WRITE_ERROR;
}

int Usage()
{
    fprintf(stderr, "usage: ogle-decode [--palette-manager] FILE OUT.pam\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    BOOL fPaletteManager = 0;
    int iArg = 1;
    if (iArg < argc && strcmp(argv[iArg], "--palette-manager") == 0) {
        fPaletteManager = 1;
        iArg++;
    }
    if (argc - iArg != 2)
        return Usage();
    const char *pszIn = argv[iArg];
    const char *pszOut = argv[iArg + 1];

    LOADOPTIONS opt = {};
    opt.fPaletteManager = fPaletteManager;
    ImageRecord *pimg = NULL;
    ULONG ulId = LoadImageFile(&pimg, pszIn, &opt);
    char szText[256];
    if (!pimg) {
        printf("cx=0 cy=0 cBitCount=0 ulFormat=0 ulError=%u cColors=0 ulColorSpace=0\n", (unsigned)ulId);
        fprintf(stderr, "%s\n", FormatImageMessage(ulId, szText, sizeof(szText)));
        return 1;
    }
    printf("cx=%u cy=%u cBitCount=%u ulFormat=%u ulError=%u cColors=%u ulColorSpace=%u\n",
           (unsigned)pimg->bmi.hdr.cx, (unsigned)pimg->bmi.hdr.cy, (unsigned)pimg->bmi.hdr.cBitCount,
           (unsigned)pimg->ulFormat, (unsigned)ulId, (unsigned)pimg->cColors, (unsigned)pimg->ulColorSpace);
    fflush(stdout);
    ULONG ulWrite = WritePAM(pimg, pszOut);
    FreeImageRecord(pimg);
    if (ulWrite) {
        fprintf(stderr, "%s\n", FormatImageMessage(ulWrite, szText, sizeof(szText)));
        return 1;
    }
    return 0;
}
