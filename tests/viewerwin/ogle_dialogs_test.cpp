// ogle_dialogs_test.cpp: ogle's commands and dialogs as a person uses them, under the offscreen
// platform -- the menu enabling, Delete and Reopen, the Open dialog's filter, type box and
// multiple selection, the adjustment dialogs (Ok, Cancel, Reset, typed values, a new picture or a
// failed load while one is open, palette animation, several open at once) and the information
// dialogs (the suite runs on both displays).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "tests/viewerwin/oglewin.h"
#include "viewer/texts.h"

namespace {

using oglewin::current;
using oglewin::Ogle;
using oglewin::paletteDisplay;
using oglewin::showing;

// Posts the menu command instead of sending it, so the call returns before the command has run. A
// test has to pump messages afterwards and wait for an effect it can see. Inside a dialog's
// responder this lets a further command be queued without running it in the middle of the
// responder.
void command(USHORT id) { WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE)); }
// Sends the button's command, unlike command(), so the dialog has handled it by the time this
// returns. The Reset test relies on that: it reads the arms on the line right after the press.
void press(HWND dlg, USHORT id) {
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

// Text that does not fit the 300-byte buffer comes back cut short, and an item without text gives
// an empty string.
std::string itemText(HWND dlg, ULONG id) {
  char sz[300] = "";
  WinQueryDlgItemText(dlg, id, sizeof sz, sz);
  return sz;
}

// Gives the arm's position as an increment number, taken from the low half of the reply. On the
// adjustment sliders 100 is the middle and stands for 0, so a value is the arm less 100: 150 is
// +50 and 97 is -3.
LONG armOf(HWND dlg, ULONG id) {
  return SHORT1FROMMR(
      WinSendDlgItemMsg(dlg, id, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
}

// The levels an adjustment works on: the colour table's first cColors entries of an 8-bit image
// (blue, green, red), every pixel byte of a 24-bit one; `original` reads pbOriginal instead.
std::vector<BYTE> levels(const ImageRecord* p, bool original) {
  std::vector<BYTE> out;
  // With no picture there are no levels. Callers that need one must check for it themselves, since
  // an empty list compares equal to another empty list.
  if (p == nullptr) return out;
  if (p->bmi.hdr.cBitCount == 8) {
    const BYTE* tab = original ? p->pbOriginal : reinterpret_cast<const BYTE*>(p->bmi.argbColor);
    // No saved table means that nothing has been adjusted, so the current colours are also the
    // original ones.
    if (tab == nullptr) tab = reinterpret_cast<const BYTE*>(p->bmi.argbColor);
    // A table entry takes four bytes and the first three are levels. Entry 2, for example, gives
    // bytes 8 to 10 and byte 11 is left out, so the result holds exactly three levels per colour.
    for (ULONG i = 0; i < p->cColors; i++) out.insert(out.end(), tab + 4 * i, tab + 4 * i + 3);
    return out;
  }
  // A 24-bit image keeps its unadjusted pixels in pbOriginal. Before the first adjustment that is
  // null, and the shown pixels serve for both lists.
  const BYTE* pb = original && p->pbOriginal != nullptr ? p->pbOriginal : p->pbBits;
  // Bitmap rows are padded to a multiple of four bytes: a width of 30 needs 90 bytes and takes 92.
  ULONG stride = (p->bmi.hdr.cx * 3 + 3) & ~3u;
  // Steps by the padded stride but copies just the pixel bytes. Padding carries no levels, and
  // leaving it out keeps the index modulo 3 equal to the colour channel throughout the list.
  for (ULONG y = 0; y < p->bmi.hdr.cy; y++) out.insert(out.end(), pb + y * stride, pb + y * stride + p->bmi.hdr.cx * 3);
  return out;
}

// Waits until every level shown is f(its unadjusted level).
template <class F>
bool adjustedTo(Ogle& run, F f) {
  // Polls while messages are handled, because the adjusted levels may come some time after the
  // slider has moved. The result is false if the levels still differ when the time limit of 10
  // runs out.
  return run.pumpUntil(
      [&] {
        // Fetched anew on each pass, since the messages handled in between may replace or remove
        // the picture.
        ImageRecord* p = current();
        if (p == nullptr) return false;
        // Both lists are built from the same header, so they have the same length and one index
        // serves both.
        std::vector<BYTE> now = levels(p, false), orig = levels(p, true);
        for (size_t i = 0; i < now.size(); i++)
          if (now[i] != f(orig[i])) return false;
        return true;
      },
      10);
}

// The sum is made as an int and limited before it is narrowed: 200 + 127 = 327 becomes 255, where
// a plain cast would wrap round to 71.
BYTE brighter(BYTE v, int add) { return (BYTE)std::clamp(v + add, 0, 255); }

// ---- menus --------------------------------------------------------------------------------------

HWND submenu(USHORT id) {
  // Cleared first, so that a query that fills in nothing yields a null submenu handle.
  MENUITEM mi{};
  WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi));
  return mi.hwndSubMenu;
}

// The enabled items of each submenu after it has been opened (WM_INITMENU).
std::map<USHORT, bool> menuEnabling() {
  std::map<USHORT, bool> out;
  const std::map<USHORT, std::vector<USHORT>> items = {
      {IDM_FILE, {IDM_OPEN, IDM_REOPEN, IDM_DELETE, IDM_EXIT}},
      {IDM_EDIT, {IDM_FLIP, IDM_MIRROR, IDM_ROTATECW, IDM_ROTATECCW, IDM_BRICONSAT, IDM_RGBBALANCE, IDM_NEGATIVE}},
      {IDM_VIEW, {IDM_FULLSCREEN, IDM_FITIMAGE, IDM_REFRESH, IDM_OPTIONS}},
      {IDM_HELP, {IDM_IMAGEINFO, IDM_SYSINFO, IDM_ABOUT}}};
  for (const auto& [sub, ids] : items) {
    HWND hwndSub = submenu(sub);
    // Sent, so the handler has finished before the attributes are read. The enabling is brought up
    // to date when a submenu opens; without this message the query would see whatever state was
    // left from before.
    WinSendMsg(hwndFrame, WM_INITMENU, MPFROMSHORT(sub), MPFROMHWND(hwndSub));
    // The reply is masked with MIA_DISABLED, so zero means that the item is enabled.
    for (USHORT id : ids)
      out[id] = WinSendMsg(hwndSub, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED)) == 0;
  }
  return out;
}

// Must name the same items as menuEnabling(), because comparing the two maps compares their keys
// as well as their values. An item added to one list has to be added to the other.
std::map<USHORT, bool> expectedEnabling(bool image) {
  std::map<USHORT, bool> out;
  for (USHORT id : {IDM_OPEN, IDM_EXIT, IDM_OPTIONS, IDM_SYSINFO, IDM_ABOUT}) out[id] = true;
  for (USHORT id : {IDM_REOPEN, IDM_DELETE, IDM_FLIP, IDM_MIRROR, IDM_ROTATECW, IDM_ROTATECCW, IDM_BRICONSAT,
                    IDM_RGBBALANCE, IDM_NEGATIVE, IDM_FULLSCREEN, IDM_FITIMAGE, IDM_REFRESH, IDM_IMAGEINFO})
    out[id] = image;
  return out;
}

TEST(OgleCommands, TheMenuEnablesImageItemsOnlyWithAnImage) {
  Ogle run;
  ASSERT_TRUE(run.start({}));
  ASSERT_TRUE(run.pumpUntil([] { return WinIsWindowVisible(hwndFrame) != FALSE; }));
  EXPECT_EQ(menuEnabling(), expectedEnabling(false));
  // Loads through the client's own request message, so the same running window is checked first
  // without and then with an image.
  WinPostMsg(hwndClient, UM_LOADREQUEST, MPFROMP(MakeLoadRequest(oglewin::writeBmp24("m.bmp", 20, 10).c_str())), 0);
  ASSERT_TRUE(showing(run, "m.bmp"));
  EXPECT_EQ(menuEnabling(), expectedEnabling(true));
  run.stop();
}

// ---- Delete and Reopen --------------------------------------------------------------------------

const char kAsk[] = "Do you really want to remove the currently displayed image from the disk?";

TEST(OgleCommands, DeleteAnsweredNoKeepsFileAndImageAndYesRemovesBoth) {
  std::string file = oglewin::writeBmp24("del.bmp", 300, 200);
  Ogle run;
  ASSERT_TRUE(run.start({file}));
  ASSERT_TRUE(showing(run, "del.bmp"));
  // The colour count arrives after the image and becomes part of the title. Waiting for it here
  // keeps the later title comparison from failing because of a count that came in between.
  ASSERT_TRUE(run.pumpUntil([] { return current()->cTrueColors != 0; }));
  std::string before = oglewin::title();
  // The answer has to be in place before the command is handled, since the box is answered as soon
  // as it comes up.
  run.boxAnswer = MBID_NO;
  command(IDM_DELETE);
  ASSERT_TRUE(run.pumpUntil([&] { return run.boxes().size() == 1; }));
  EXPECT_EQ(run.boxes()[0], kAsk);
  // MB_DEFBUTTON2 makes No the default button, so pressing Enter without reading does not delete
  // the file.
  EXPECT_EQ(run.seen.back().style, MB_YESNO | MB_WARNING | MB_DEFBUTTON2);
  // The box is recorded before the command has dealt with its answer. Handling what is still
  // pending gives a wrong deletion the chance to happen before the checks that nothing changed.
  PmProcessPending();
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_NE(current(), nullptr);
  EXPECT_EQ(oglewin::title(), before);

  run.boxAnswer = MBID_YES;
  command(IDM_DELETE);
  ASSERT_TRUE(run.pumpUntil([] { return current() == nullptr; }));
  PmProcessPending();  // command 3103 follows
  // Two boxes in all, one question for each Delete: the successful removal adds no message of its
  // own.
  EXPECT_EQ(run.boxes().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(oglewin::title(), "Ogle v1.00");
  EXPECT_FALSE(fHBarShown);
  EXPECT_FALSE(fVBarShown);
  RECTL rcl;
  // Measured after the image has gone, because the client's size may change when the scroll bars
  // are hidden.
  WinQueryWindowRect(hwndClient, &rcl);
  EXPECT_TRUE(
      run.pumpUntil([&] { return PmQueryWindowPel(hwndClient, rcl.xRight / 2, rcl.yTop / 2) == PM_RGB(0, 0, 0); }));
  EXPECT_EQ(menuEnabling(), expectedEnabling(false));
  run.stop();
}

// Makes the name of the image shown unremovable: as root (who may unlink in a read-only
// directory) the file is replaced by a directory of the same name, which unlink refuses;
// otherwise its directory is made read-only. Returns what to undo.
std::function<void()> makeUnremovable(const std::string& dir, const std::string& file) {
  // Permission bits do not hold root back, so a read-only directory would let the deletion succeed
  // in a run as root.
  if (geteuid() == 0) {
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    // The entry inside makes the directory non-empty. C's remove(), unlike unlink, would delete an
    // empty directory, and the test should hold for either call.
    std::FILE* f = std::fopen((file + "/inside").c_str(), "w");
    if (f != nullptr) std::fclose(f);
    // Nothing to undo here, but a callable is returned all the same so that the caller can invoke
    // it without asking which way was taken.
    return [] {};
  }
  // Removing a name needs write permission on the directory that holds it, not on the file, so it
  // is the directory that loses it.
  chmod(dir.c_str(), 0555);
  // Holds its own copy of the path, because it is called after this function has returned.
  return [dir] { chmod(dir.c_str(), 0755); };
}

TEST(OgleCommands, DeleteOfAFileThatCannotBeRemovedSaysSoAndKeepsTheImage) {
  std::string dir = oglewin::scratchDir() + "/locked";
  std::filesystem::create_directory(dir);
  std::string file = oglewin::writeBmp24("locked/keep.bmp", 40, 30);
  Ogle run;
  ASSERT_TRUE(run.start({file}));
  ASSERT_TRUE(showing(run, "keep.bmp"));
  ASSERT_TRUE(run.pumpUntil([] { return current()->cTrueColors != 0; }));
  std::string before = oglewin::title();
  // Done after the picture is loaded and its colours are counted: as root this replaces the file
  // itself, which could then no longer be read as an image.
  std::function<void()> undo = makeUnremovable(dir, file);
  run.boxAnswer = MBID_YES;
  command(IDM_DELETE);
  // Two boxes are expected, the question answered with Yes and then the report of the failure.
  ASSERT_TRUE(run.pumpUntil([&] { return run.boxes().size() == 2; }));
  // Gives the directory its write permission back before the checks, so that the scratch files can
  // be removed later.
  undo();
  EXPECT_EQ(run.boxes()[0], kAsk);
  EXPECT_EQ(run.boxes()[1], "Cannot remove image file");
  // Tests just the error bits, leaving the box free to carry other style flags such as its
  // buttons.
  EXPECT_EQ(run.seen.back().style & MB_ERROR, MB_ERROR);
  EXPECT_TRUE(std::filesystem::exists(file));
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(oglewin::title(), before);
  run.stop();
}

TEST(OgleCommands, ReopenLoadsTheFileAgainWithoutItsAdjustments) {
  std::string file = oglewin::writeBmp24("again.bmp", 32, 16);
  Ogle run;
  ASSERT_TRUE(run.start({file}));
  ASSERT_TRUE(showing(run, "again.bmp"));
  // Kept for comparison alone. The record may be gone once the reload has finished, so it must not
  // be read through this pointer afterwards.
  ImageRecord* first = current();
  command(IDM_NEGATIVE);
  // Each level v becomes 255 - v, so 200 turns into 55. Waiting for it proves that there is an
  // adjustment for Reopen to drop.
  ASSERT_TRUE(adjustedTo(run, [](BYTE v) { return (BYTE)(255 - v); }));
  oglewin::writeBmp24("again.bmp", 40, 10);  // the file changed on the disk meanwhile
  command(IDM_REOPEN);
  // Three conditions: there is a picture, it is another record than before, and the progress
  // dialog has closed. The first two alone could be met while the load is still winding up.
  ASSERT_TRUE(run.pumpUntil([&] { return current() != nullptr && current() != first && hwndProgress == NULLHANDLE; }));
  EXPECT_EQ(current()->bmi.hdr.cx, 40u);
  EXPECT_FALSE(current()->fNegative);
  // No saved original means that the new record has not been adjusted at all, not merely set back
  // to zero.
  EXPECT_EQ(current()->pbOriginal, nullptr);
  EXPECT_TRUE(run.boxes().empty());
  run.stop();
}

TEST(OgleCommands, AnImagePastedFromTheClipboardIsNeitherReopenedNorDeleted) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("clip.bmp", 8, 8)}));
  ASSERT_TRUE(showing(run, "clip.bmp"));
  ImageRecord* p = current();
  // Puts the picture into the state of a pasted one without using the clipboard: both commands
  // recognise such an image by this file name.
  strcpy(p->szFileName, "Clipboard");
  // Both commands are posted and handled in this order, which is why the Reopen message is
  // expected first.
  command(IDM_REOPEN);
  command(IDM_DELETE);
  ASSERT_TRUE(run.pumpUntil([&] { return run.boxes().size() == 2; }));
  EXPECT_EQ(run.boxes()[0], "Cannot reopen an image that has been pasted from the clipboard");
  EXPECT_EQ(run.boxes()[1], "Cannot delete an image that has been pasted from the clipboard");
  PmProcessPending();
  // The same record is still shown, so neither command reloaded the picture or dropped it.
  EXPECT_EQ(current(), p);
  run.stop();
}

// ---- the Open dialog ----------------------------------------------------------------------------

std::string listed(HWND dlg) {
  // The names come back as one string with a newline between them, so a single comparison checks
  // both the selection of files and their order.
  char sz[2000] = "";
  PmQueryFileDlgNames(dlg, sizeof sz, sz);
  return sz;
}

TEST(OgleOpenDialog, TheFieldFiltersAsTypedTheTypeBoxSetsPatternsAndASelectionLoadsAsOneChain) {
  std::string dir = oglewin::scratchDir() + "/pick";
  std::filesystem::create_directory(dir);
  // These names probe the pattern matching: e.BMP.OLD has the extension in the wrong place and
  // FBMP lacks the dot, so neither may match *.BMP. Their content does not matter, as they are
  // listed but not loaded.
  for (const char* junk : {"b.gif", "c.jpg", "d.txt", "e.BMP.OLD", "FBMP"}) {
    std::FILE* f = std::fopen((dir + "/" + junk).c_str(), "w");
    std::fputs("junk", f);
    std::fclose(f);
  }
  oglewin::writeBmp24("pick/a.bmp", 12, 6);
  // The upper-case extension beside a.bmp shows that patterns match without regard to case.
  oglewin::writeBmp24("pick/g.BMP", 20, 8);
  Ogle run;
  std::vector<std::string> seenLists;
  std::string title, initialField, okText;
  ULONG fl = 0;
  // Runs while the dialog is open. It collects what it sees in variables of the test, and the
  // checks follow after the dialog has closed.
  run.onFileDialog = [&](HWND dlg, FILEDLG* pfd) {
    fl = pfd->fl;
    title = pfd->pszTitle;
    initialField = itemText(dlg, DID_FILENAME_FIELD);
    seenLists.push_back(listed(dlg));
    // The list is read straight after the text is set, with no Enter or button in between: the
    // filter follows the typing.
    WinSetDlgItemText(dlg, DID_FILENAME_FIELD, "*.GIF;*.BMP");
    seenLists.push_back(listed(dlg));
    // An empty field filters nothing, so even the names that match none of the types appear.
    WinSetDlgItemText(dlg, DID_FILENAME_FIELD, "");
    seenLists.push_back(listed(dlg));
    HWND box = WinWindowFromID(dlg, DID_FILTER_CB);
    PmChooseComboItem(box, 2);  // after the entry for all files: Bitmap, GIF, JPEG
    seenLists.push_back(itemText(dlg, DID_FILENAME_FIELD) + "|" + listed(dlg));
    PmChooseComboItem(box, 0);
    seenLists.push_back(itemText(dlg, DID_FILENAME_FIELD) + "|" + listed(dlg));
    // Entry 1 is the bitmap type. It leaves both bitmaps in the list, from which they are then
    // selected together.
    PmChooseComboItem(box, 1);
    PmSelectFileDlgNames(dlg, "a.bmp\ng.BMP");
    press(dlg, DID_OK);
  };
  int progressDialogs = 0;
  run.onDialog = [&](HWND, ULONG id) -> ULONG {
    // Other dialogs are left alone; counting them would spoil the proof that the two files share
    // one progress dialog.
    if (id != IDD_PROGRESS) return 0;
    progressDialogs++;
    return PMR_KEEPRUNNING;  // up until the whole chain is loaded
  };
  ASSERT_TRUE(run.start({}));
  // Set before the command is posted, since this is the directory in which the dialog opens. It
  // ends in a slash, and the check after loading expects it in the same form.
  snprintf(szLastDir, sizeof szLastDir, "%s/", dir.c_str());
  command(IDM_OPEN);
  ASSERT_TRUE(showing(run, "g.BMP"));
  EXPECT_EQ(title, "Select Image");
  EXPECT_TRUE(fl & FDS_MULTIPLESEL);
  EXPECT_EQ(initialField, "*.BMP;*.GIF;*.JPG");
  ASSERT_EQ(seenLists.size(), 5u);
  EXPECT_EQ(seenLists[0], "a.bmp\nb.gif\nc.jpg\ng.BMP");
  EXPECT_EQ(seenLists[1], "a.bmp\nb.gif\ng.BMP");
  // The order is by character code, so the capital F of FBMP comes before the small a.
  EXPECT_EQ(seenLists[2], "FBMP\na.bmp\nb.gif\nc.jpg\nd.txt\ne.BMP.OLD\ng.BMP");
  EXPECT_EQ(seenLists[3], "*.GIF|b.gif");
  EXPECT_EQ(seenLists[4], "*.BMP;*.GIF;*.JPG|a.bmp\nb.gif\nc.jpg\ng.BMP");
  // Both files in one chain: one progress dialog for the two, the second file shown last.
  EXPECT_EQ(progressDialogs, 1);
  // The two bitmaps differ in width, 12 and 20, so the width tells which of them is shown.
  EXPECT_EQ(current()->bmi.hdr.cx, 20u);
  EXPECT_EQ(std::string(szLastDir), dir + "/");
  EXPECT_EQ(hwndFileDlg, NULLHANDLE);
  run.stop();
}

TEST(OgleOpenDialog, APatternOnTheCommandLineOpensTheDialogThere) {
  std::string dir = oglewin::scratchDir() + "/wild";
  std::filesystem::create_directory(dir);
  // The dialog opens in the pattern's directory with the type list's patterns.
  for (const char* name : {"wild/one.bmp", "wild/three.gif", "wild/four.txt"}) oglewin::writeBmp24(name, 10, 10);
  Ogle run;
  std::string names;
  run.onFileDialog = [&](HWND dlg, FILEDLG*) {
    names = listed(dlg);
    press(dlg, DID_CANCEL);
  };
  ASSERT_TRUE(run.start({dir + "/*.BMP"}));
  // The handle is also null before the dialog has opened. The names filled in by the responder
  // show that it has been open and is now closed.
  ASSERT_TRUE(run.pumpUntil([&] { return !names.empty() && hwndFileDlg == NULLHANDLE; }));
  // three.gif is listed although the command line said *.BMP: the directory is taken from the
  // argument, but the patterns are not.
  EXPECT_EQ(names, "one.bmp\nthree.gif");
  PmProcessPending();
  EXPECT_EQ(current(), nullptr);
  run.stop();
}

// ---- the adjustment dialogs ---------------------------------------------------------------------

TEST(OgleAdjust, CancelRestoresTheImageAndOkKeepsIt) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("adj.bmp", 64, 48)}));
  ASSERT_TRUE(showing(run, "adj.bmp"));
  bool movedFirst = false, movedSecond = false;
  int round = 0;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_BRICONSAT) return 0;
    // The entry opens with the value stored in the picture: 0% the first time, +50% after the
    // first round was confirmed.
    EXPECT_EQ(itemText(dlg, IDC_BRIGHT_ENTRY), round == 0 ? "0%" : "+50%");
    SetSliderArm(dlg, IDC_BRIGHT_SLIDER, round == 0 ? 150 : 180);  // brightness +50, then +80
    EXPECT_EQ(itemText(dlg, IDC_BRIGHT_ENTRY), round == 0 ? "+50%" : "+80%");
    // A percentage becomes a step in levels by whole-number division: 50 * 255 / 100 = 127 and 80
    // * 255 / 100 = 204. The second round is compared with the unadjusted levels, so +80 replaces
    // the earlier +50 and is not added to it.
    bool moved = adjustedTo(run, [&](BYTE v) { return brighter(v, round == 0 ? 127 : 204); });
    (round == 0 ? movedFirst : movedSecond) = moved;
    press(dlg, round == 0 ? DID_OK : DID_CANCELBUTTON);
    round++;
    return 0;
  };
  command(IDM_BRICONSAT);
  // The round is part of the condition because the handle is null before the dialog opens too; the
  // handle alone would end the wait at once.
  ASSERT_TRUE(run.pumpUntil([&] { return round == 1 && hwndBriConSat == NULLHANDLE; }));
  EXPECT_TRUE(movedFirst);
  EXPECT_EQ(current()->sBrightness, 50);
  command(IDM_BRICONSAT);
  ASSERT_TRUE(run.pumpUntil([&] { return round == 2 && hwndBriConSat == NULLHANDLE; }));
  EXPECT_TRUE(movedSecond);
  EXPECT_EQ(current()->sBrightness, 50);  // Cancel gave back the value the dialog opened with
  // The stored value could be right while the picture still shows +80, so the levels themselves
  // are checked for the return to +50.
  EXPECT_TRUE(adjustedTo(run, [](BYTE v) { return brighter(v, 127); }));
  EXPECT_EQ(cPaletteAnimation, 0);
  run.stop();
}

TEST(OgleAdjust, ResetPutsAllThreeBackAndTheArmsInTheMiddle) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("reset.bmp", 64, 48)}));
  ASSERT_TRUE(showing(run, "reset.bmp"));
  std::vector<LONG> arms;
  std::vector<std::string> texts;
  bool adjusted = false, restored = false;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_RGBBALANCE) return 0;
    SetSliderArm(dlg, IDC_RED_SLIDER, 130);
    SetSliderArm(dlg, IDC_BLUE_SLIDER, 80);
    // Read without pumping: moving an arm stores the new value in the picture before SetSliderArm
    // returns. Arms 130 and 80 give +30 and -20, and green stays at 0.
    adjusted = current()->sRed == 30 && current()->sGreen == 0 && current()->sBlue == -20;
    texts = {itemText(dlg, IDC_RED_ENTRY), itemText(dlg, IDC_GREEN_ENTRY), itemText(dlg, IDC_BLUE_ENTRY)};
    // The texts from before are already saved here; the arms and two more texts are read after it,
    // which makes the five entries compared below.
    press(dlg, DID_RESET);
    arms = {armOf(dlg, IDC_RED_SLIDER), armOf(dlg, IDC_GREEN_SLIDER), armOf(dlg, IDC_BLUE_SLIDER)};
    texts.push_back(itemText(dlg, IDC_RED_ENTRY));
    texts.push_back(itemText(dlg, IDC_BLUE_ENTRY));
    // Asks for each level to equal its original, so Reset must bring back the picture as well as
    // the controls.
    restored = adjustedTo(run, [](BYTE v) { return v; });
    press(dlg, DID_OK);
    return 0;
  };
  command(IDM_RGBBALANCE);
  ASSERT_TRUE(run.pumpUntil([&] { return !arms.empty() && hwndRgbBalance == NULLHANDLE; }));
  EXPECT_TRUE(adjusted);
  EXPECT_EQ(texts, (std::vector<std::string>{"+30%", "0%", "-20%", "0%", "0%"}));
  EXPECT_EQ(arms, (std::vector<LONG>{100, 100, 100}));
  EXPECT_TRUE(restored);
  EXPECT_EQ(current()->sRed, 0);
  EXPECT_EQ(current()->sBlue, 0);
  run.stop();
}

TEST(OgleAdjust, AnEntryTypedOutOfRangeMovesTheArmToItsEnd) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("typed.bmp", 64, 48)}));
  ASSERT_TRUE(showing(run, "typed.bmp"));
  std::vector<std::string> texts;
  std::vector<LONG> arms, values;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_BRICONSAT) return 0;
    HWND entry = WinWindowFromID(dlg, IDC_CONTRAST_ENTRY);
    WinSetFocus(HWND_DESKTOP, entry);
    // The entry changes its format with the focus: a plain number while it has it, with a percent
    // sign otherwise. The text is read once the focus has really arrived.
    run.pumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == entry; }, 5);
    texts.push_back(itemText(dlg, IDC_CONTRAST_ENTRY));  // 0 while focused: empty
    // Limited to -100 to 100: 150 puts the arm at 200 with the value 100, -150 puts it at 0 with
    // -100, and -3 is in range and puts it at 97.
    for (const char* typed : {"150", "-150", "-3"}) {
      WinSetDlgItemText(dlg, IDC_CONTRAST_ENTRY, typed);
      arms.push_back(armOf(dlg, IDC_CONTRAST_SLIDER));
      values.push_back(current()->sContrast);
    }
    texts.push_back(itemText(dlg, IDC_CONTRAST_ENTRY));
    HWND ok = WinWindowFromID(dlg, DID_OK);
    // Moving the focus away makes the entry write its value in the unfocused form, so -3 becomes
    // -3%.
    WinSetFocus(HWND_DESKTOP, ok);
    run.pumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == ok; }, 5);
    texts.push_back(itemText(dlg, IDC_CONTRAST_ENTRY));
    press(dlg, DID_OK);
    return 0;
  };
  command(IDM_BRICONSAT);
  ASSERT_TRUE(run.pumpUntil([&] { return !arms.empty() && hwndBriConSat == NULLHANDLE; }));
  EXPECT_EQ(arms, (std::vector<LONG>{200, 0, 97}));
  EXPECT_EQ(values, (std::vector<LONG>{100, -100, -3}));
  EXPECT_EQ(texts, (std::vector<std::string>{"", "-3", "-3%"}));
  run.stop();
}

TEST(OgleAdjust, BothDialogsOpenTogetherAndWhileOptionsIsOpen) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("both.bmp", 64, 48)}));
  ASSERT_TRUE(showing(run, "both.bmp"));
  HWND rgb = NULLHANDLE, options = NULLHANDLE;
  bool allOpen = false, brightnessFollowed = false;
  int rgbShown = 0;
  // The dialogs open one from another: RGB balance asks for Options, Options asks for RGB balance
  // again and then brightness, and the last one does the checks while the other two are still up.
  // PMR_KEEPRUNNING leaves a dialog open after its responder returns.
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    switch (id) {
      case IDD_RGBBALANCE:
        rgb = dlg;
        // Counts the openings, so a second RGB dialog made by the repeated command would show up
        // as 2.
        rgbShown++;
        command(IDM_OPTIONS);
        return PMR_KEEPRUNNING;
      case IDD_OPTIONS:
        options = dlg;
        command(IDM_RGBBALANCE);  // already open: it only gets the focus
        command(IDM_BRICONSAT);
        return PMR_KEEPRUNNING;
      case IDD_BRICONSAT:
        allOpen =
            hwndRgbBalance == rgb && WinIsWindowVisible(rgb) && WinIsWindowVisible(options) && hwndBriConSat == dlg;
        SetSliderArm(rgb, IDC_RED_SLIDER, 110);
        SetSliderArm(dlg, IDC_BRIGHT_SLIDER, 120);  // brightness +20 with red +10
        brightnessFollowed = run.pumpUntil([] {
          const ImageRecord* p = current();
          return p->sRed == 10 && p->sBrightness == 20;
        });
        press(dlg, DID_OK);
        // Posted instead of sent, so that the two outer dialogs get their Ok from the queue after
        // this responder is done.
        WinPostMsg(options, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        WinPostMsg(rgb, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return 0;
      default: return 0;
    }
  };
  command(IDM_RGBBALANCE);
  ASSERT_TRUE(run.pumpUntil([&] { return rgb != NULLHANDLE && hwndRgbBalance == NULLHANDLE; }));
  EXPECT_TRUE(allOpen);
  EXPECT_TRUE(brightnessFollowed);
  EXPECT_EQ(rgbShown, 1);
  // Red: level + (10 + 20) * 255 / 100; green and blue: level + 20 * 255 / 100.
  ImageRecord* p = current();
  // Used as the failure message alone, to tell which kind of image was being compared.
  bool eight = p->bmi.hdr.cBitCount == 8;
  EXPECT_TRUE(run.pumpUntil([&] {
    // Levels come in the order blue, green, red, so index modulo 3 equal to 2 is red. Both dialogs
    // act on it: 30 * 255 / 100 = 76, against 20 * 255 / 100 = 51 for the other two.
    std::vector<BYTE> now = levels(p, false), orig = levels(p, true);
    for (size_t i = 0; i < now.size(); i++)
      if (now[i] != brighter(orig[i], (i % 3 == 2) ? 76 : 51)) return false;
    return true;
  })) << eight;
  EXPECT_EQ(cPaletteAnimation, 0);
  run.stop();
}

// A new picture while a dialog is open puts its arms back in the middle, and Cancel then leaves
// the new picture as it was loaded; a load that fails closes the dialog.
TEST(OgleAdjust, ANewImageResetsAnOpenDialogAndAFailedLoadClosesIt) {
  std::string second = oglewin::writeBmp24("second.bmp", 24, 12);
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("first.bmp", 64, 48)}));
  ASSERT_TRUE(showing(run, "first.bmp"));
  Settings.fShowProgress = FALSE;
  // Written directly into the record, so the dialog opens with a value that must not pass to the
  // next picture, neither through the arms nor through Cancel.
  current()->sRed = 40;  // the first picture's value when the dialog opens
  std::vector<LONG> arms;
  std::string redText;
  int round = 0;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_RGBBALANCE) return 0;
    SetSliderArm(dlg, IDC_RED_SLIDER, 130);
    // The counter goes up before the branch runs, so the test's wait for round 1 can be met once
    // this dialog has closed.
    if (round++ == 0) {
      WinPostMsg(hwndClient, UM_LOADREQUEST, MPFROMP(MakeLoadRequest(second.c_str())), 0);
      // The width of 24 identifies the second picture; the first is 64 wide. The arms are read
      // after this, when the dialog has had its chance to reset.
      run.pumpUntil([] { return current() != nullptr && current()->bmi.hdr.cx == 24; });
      arms = {armOf(dlg, IDC_RED_SLIDER), armOf(dlg, IDC_GREEN_SLIDER), armOf(dlg, IDC_BLUE_SLIDER)};
      redText = itemText(dlg, IDC_RED_ENTRY);
      press(dlg, DID_CANCELBUTTON);
      return 0;
    }
    std::string missing = oglewin::scratchDir() + "/gone.bmp";
    WinPostMsg(hwndClient, UM_LOADREQUEST, MPFROMP(MakeLoadRequest(missing.c_str())), 0);
    // No button is pressed this time, so the dialog's closing can be put down to the failed load.
    return PMR_KEEPRUNNING;  // until the failed load closes it
  };
  command(IDM_RGBBALANCE);
  ASSERT_TRUE(run.pumpUntil([&] { return round == 1 && hwndRgbBalance == NULLHANDLE; }));
  EXPECT_EQ(arms, (std::vector<LONG>{100, 100, 100}));
  EXPECT_EQ(redText, "0%");
  PmProcessPending();
  EXPECT_EQ(current()->sRed, 0);
  EXPECT_EQ(current()->pbOriginal, nullptr);  // the first picture's +40 was not applied to it
  command(IDM_RGBBALANCE);
  ASSERT_TRUE(run.pumpUntil([&] { return round == 2 && hwndRgbBalance == NULLHANDLE && !run.boxes().empty(); }));
  EXPECT_EQ(run.boxes()[0], "Cannot open input file.");
  EXPECT_EQ(cPaletteAnimation, 0);
  run.stop();
}

// On the palette display an 8-bit image follows the dragged brightness arm by palette animation:
// what is shown changes while the image is not drawn again.
TEST(OgleAdjust, DraggingTheBrightnessArmAnimatesThePaletteWithoutRedrawing) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp8("grey.bmp", 200, 150, 200)}));
  // The window is stopped before skipping, because GTEST_SKIP leaves the test at once.
  if (!paletteDisplay()) {
    run.stop();
    GTEST_SKIP() << "palette animation needs the palette display";
  }
  ASSERT_TRUE(showing(run, "grey.bmp"));
  ASSERT_TRUE(fSmoothInUse);
  RECTL rcl;
  WinQueryWindowRect(hwndClient, &rcl);
  LONG x = rcl.xRight / 2, y = rcl.yTop / 2;
  // Black is what an empty client shows, so any other colour means that the picture has been
  // drawn.
  ASSERT_TRUE(run.pumpUntil([&] { return PmQueryWindowPel(hwndClient, x, y) != PM_RGB(0, 0, 0); }));
  // A mid grey along the middle row (the picture's greys rise along its diagonals).
  for (LONG i = 0; i < rcl.xRight && (PmQueryWindowPel(hwndClient, i, y) & 0xff) - 100u > 50u; i++) x = i + 1;
  LONG pelBefore = PmQueryWindowPel(hwndClient, x, y);
  // Leaves room above the grey: at +20 a level rises by 51, so 179 reaches 230 and is not cut off
  // at 255.
  ASSERT_LT(pelBefore & 0xff, 180);
  ULONG drawsBefore = 0, drawsAfter = 0;
  LONG pelAfter = -1, sBrightness = 0, animating = 0, expected = 0;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_BRICONSAT) return 0;
    animating = cPaletteAnimation;
    // The condition is never true, so this simply handles messages for the whole 0.3. Draws caused
    // by the opening dialog then fall before the first count.
    run.pumpUntil([] { return false; }, 0.3);  // the opening's repaint is done
    PmQueryBitmapStats(&drawsBefore);
    HWND slider = WinWindowFromID(dlg, IDC_BRIGHT_SLIDER);
    MRESULT pos = WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SHAFTPOSITION, SMA_RANGEVALUE), 0);
    MRESULT dims = WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SHAFTDIMENSIONS, SMA_RANGEVALUE), 0);
    // Position and size each arrive packed in one reply: x and length in the low half, y and
    // breadth in the high half. The drag goes along the middle of the shaft from 1/2 to 3/5 of its
    // length, a tenth of 200 increments.
    LONG x0 = SHORT1FROMMR(pos), y0 = SHORT2FROMMR(pos), len = SHORT1FROMMR(dims), breadth = SHORT2FROMMR(dims);
    // To about +20: no level reaches 255 on the way, so only the last step shows the last colours.
    PmDragMouse(slider, x0 + len / 2, y0 + breadth / 2, x0 + len * 3 / 5, y0 + breadth / 2);
    // The value reached is read back instead of assumed to be 20, since turning mouse positions
    // into increments may be off by a little.
    sBrightness = current()->sBrightness;
    // The arm passed several increments on its way: the last one's colours show in the end.
    BYTE grey = (BYTE)(pelBefore & 0xff), lit = brighter(grey, sBrightness * 255 / 100);
    expected = PM_RGB(lit, lit, lit);
    run.pumpUntil([&] { return PmQueryWindowPel(hwndClient, x, y) == expected; }, 5);
    // Also ends the wait in the test, which looks for a value other than the initial -1.
    pelAfter = PmQueryWindowPel(hwndClient, x, y);
    PmQueryBitmapStats(&drawsAfter);
    press(dlg, DID_OK);
    return 0;
  };
  command(IDM_BRICONSAT);
  ASSERT_TRUE(run.pumpUntil([&] { return pelAfter != -1 && hwndBriConSat == NULLHANDLE; }));
  EXPECT_EQ(animating, 1);
  EXPECT_GE(sBrightness, 10);
  EXPECT_EQ(pelAfter, expected);
  // An unchanged draw count together with the changed pixel shows that the new colour came from
  // the palette and not from a repaint.
  EXPECT_EQ(drawsAfter, drawsBefore);
  EXPECT_EQ(cPaletteAnimation, 0);
  run.stop();
}

// ---- information dialogs ------------------------------------------------------------------------

std::vector<std::string> dialogTexts(Ogle& run, USHORT idCmd, ULONG idDlg, ULONG idFirst, ULONG idLast) {
  // Opens an information dialog, reads its items from idFirst to idLast inclusive and closes it
  // with Ok. The command is sent, so the texts are complete on return. If the dialog does not
  // appear the list stays empty, which is why callers check its size before indexing.
  std::vector<std::string> texts;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id != idDlg) return 0;
    for (ULONG i = idFirst; i <= idLast; i++) texts.push_back(itemText(dlg, i));
    press(dlg, DID_OK);
    return 0;
  };
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(idCmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  // The responder refers to this function's local variables and must not outlive the call.
  run.onDialog = nullptr;
  return texts;
}

TEST(OgleInfo, TheImageInformationOfA1536ByteFile) {
  // The 374 bytes are 54 of headers, 16 * 4 = 64 of colour table and 16 * 16 = 256 of pixels.
  std::string file = oglewin::writeBmp8("small.bmp", 16, 16, 16);  // 374 bytes, padded to 1536
  std::filesystem::resize_file(file, 1536);
  Ogle run;
  ASSERT_TRUE(run.start({file}));
  ASSERT_TRUE(showing(run, "small.bmp"));
  std::vector<std::string> t = dialogTexts(run, IDM_IMAGEINFO, IDD_IMAGEINFO, 170, 176);
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0], "small.bmp");
  // Kilobytes are rounded up: 1536 / 1024 = 1.5 shows as 2, and the 256 bytes of pixels below show
  // as 1, not 0.
  EXPECT_EQ(t[1], "1,536 bytes (2 kb)");
  EXPECT_FALSE(t[2].empty());
  EXPECT_EQ(t[3], "16 x 16 pixels");
  EXPECT_EQ(t[4], "256 bytes (1 kb)");
  EXPECT_EQ(t[5], "RGB");
  EXPECT_EQ(t[6], "16");
  run.stop();
}

TEST(OgleInfo, ATrueColourImageSaysCountingUntilItsColoursAreCounted) {
  std::string file = oglewin::writeBmp24("many.bmp", 2048, 1536);  // 65,536 colours
  Ogle run;
  Settings.fShowProgress = FALSE;
  ASSERT_TRUE(run.start({file}));
  ASSERT_TRUE(run.pumpUntil([] { return current() != nullptr; }));
  // Noted before the dialog is opened, because counting runs on while the test does. If it has
  // already finished, the text for a count in progress cannot be expected.
  ULONG counted = current()->cTrueColors;
  std::vector<std::string> t = dialogTexts(run, IDM_IMAGEINFO, IDD_IMAGEINFO, 170, 176);
  ASSERT_EQ(t.size(), 7u);
  // The extra text belongs to an image that was reduced to 8 bits for display; at 24 bits the
  // count stands alone.
  std::string quantised =
      current()->bmi.hdr.cBitCount == 8 ? " (Quantized to " + std::to_string(current()->cShades) + ")" : "";
  if (counted == 0) {
    EXPECT_EQ(t[6], "Counting..." + quantised);
  }
  EXPECT_EQ(t[3], "2,048 x 1,536 pixels");
  ASSERT_TRUE(run.pumpUntil([] { return current()->cTrueColors != 0; }));
  // The dialog is opened a second time, as the texts in t were copied from the first one and do
  // not follow the count.
  t = dialogTexts(run, IDM_IMAGEINFO, IDD_IMAGEINFO, 170, 176);
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[6], "65,536" + quantised);
  run.stop();
}

TEST(OgleInfo, TheSystemInformationValues) {
  Ogle run;
  ASSERT_TRUE(run.start({}));
  std::vector<std::string> t = dialogTexts(run, IDM_SYSINFO, IDD_SYSINFO, 160, 166);
  ASSERT_EQ(t.size(), 7u);
  char sz[40];
  EXPECT_EQ(t[0], std::to_string(WinQueryVersion(habMain)));
  // Both factors are widened before the multiplication, so the byte count is not limited to what a
  // long can hold.
  unsigned long long ram = (unsigned long long)sysconf(_SC_PHYS_PAGES) * (unsigned long long)sysconf(_SC_PAGESIZE);
  // The buffer is shared by the checks that follow. Each comparison is finished before the next
  // call overwrites it.
  EXPECT_EQ(t[1], FormatThousands(ram, sz, sizeof sz));
  EXPECT_NE(t[1].find(','), std::string::npos);
  EXPECT_EQ(t[2], FormatThousands(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sz, sizeof sz));
  EXPECT_EQ(t[3], FormatThousands(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), sz, sizeof sz));
  EXPECT_EQ(t[4], paletteDisplay() ? "Yes" : "No");
  // 16,777,216 is 2 to the power of 24, the number of colours with eight bits for each of three
  // channels.
  EXPECT_EQ(t[5], paletteDisplay() ? "256" : "16,777,216");
  EXPECT_FALSE(t[6].empty());
  run.stop();
}

}  // namespace
