// filedlg_test.cpp: the file dialog driven by the test responder as a person would use it -- a
// dialog procedure's filter, patterns typed into the name field, the type box setting the field,
// a multiple selection in the list's order, directories entered, OK kept back while the choice
// is incomplete, and Cancel.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/pm/pm_support.h"

namespace {

// What the responder does while the file dialog is up.
std::function<void(HWND, PFILEDLG)> gAct;
// Kind and data of the latest question put to the responder. SetUp resets both, so a value left by
// an earlier test cannot satisfy a check.
ULONG gAskedKind = 0;
PVOID gAskedData = nullptr;

// Hands an open file dialog to the current test's gAct. Other kinds of question are only noted,
// and an empty gAct is skipped, because calling an empty std::function would throw.
ULONG actOnFileDialog(const PMRESPONSE* pr, PVOID) {
  gAskedKind = pr->kind;
  gAskedData = pr->pData;
  if (pr->kind == PMR_FILEDLG && gAct) gAct(pr->hwnd, (PFILEDLG)pr->pData);
  return 0;
}

// Returns the names now listed in the dialog, separated by line ends, in the list's order.
std::string listed(HWND dlg) {
  char buf[512];
  PmQueryFileDlgNames(dlg, sizeof buf, buf);
  return buf;
}

std::string fieldText(HWND dlg) {
  char buf[CCHMAXPATH];
  WinQueryDlgItemText(dlg, DID_FILENAME_FIELD, sizeof buf, buf);
  return buf;
}

// Imitates a button press. The command is sent, so the dialog has acted on it when this returns.
void press(HWND dlg, USHORT id) {
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

// Lists what matches any of the ";"-separated patterns, case-insensitively.
bool matchList(const char* list, const char* name) {
  // An empty list of patterns accepts every name.
  if (*list == '\0') return true;
  std::string all(list);
  size_t from = 0;
  for (;;) {
    // For "*.BMP;*.GIF" the first semicolon is at 5, so "*.BMP" is tried and the search goes on
    // from 6. The last pattern has no semicolon after it, and its failure ends the loop with
    // false.
    size_t semi = all.find(';', from);
    std::string one = all.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    if (fnmatch(one.c_str(), name, FNM_CASEFOLD) == 0) return true;
    if (semi == std::string::npos) return false;
    from = semi + 1;
  }
}

// A procedure that lists GIF files only.
MRESULT EXPENTRY GifsOnlyWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // mp1 is the name of a file the dialog is about to list; a false reply keeps it out.
  if (msg == FDM_FILTER) return MRFROMLONG(matchList("*.GIF", (PCSZ)mp1));
  return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

// The null pointer ends the names, both for the dialog and for the loop in PatternFieldWP. Names
// and patterns correspond by index, so an entry added to one needs its partner in the other.
const char* const kTypeNames[] = {"Bitmap", "Graphics Interchange Format", "JPEG File Interchange Format", nullptr};
const char* const kTypePatterns[] = {"*.BMP", "*.GIF", "*.JPG"};
const char* kAllPatterns = "*.BMP;*.GIF;*.JPG";

// A procedure as an image viewer has it: the name field's patterns decide what is listed; a type
// chosen in the type box puts its pattern into the field, any other entry all the patterns.
MRESULT EXPENTRY PatternFieldWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == FDM_FILTER) {
    char field[CCHMAXPATH];
    // The field is read anew for every name, so whatever it holds when the list is rebuilt decides
    // what appears.
    WinQueryDlgItemText(hwnd, DID_FILENAME_FIELD, sizeof field, field);
    return MRFROMLONG(matchList(field, (PCSZ)mp1));
  }
  if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == DID_FILTER_CB && SHORT2FROMMP(mp1) == CBN_EFCHANGE) {
    char type[80];
    WinQueryDlgItemText(hwnd, DID_FILTER_CB, sizeof type, type);
    // "<All Files>" equals none of the names, so it keeps this default, all patterns.
    const char* pattern = kAllPatterns;
    for (int i = 0; kTypeNames[i] != nullptr; i++)
      if (strcmp(type, kTypeNames[i]) == 0) pattern = kTypePatterns[i];
    // Replacing the field's text makes the dialog filter again, which the type box test checks
    // right after each choice.
    WinSetDlgItemText(hwnd, DID_FILENAME_FIELD, pattern);
    return 0;
  }
  return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    pmtest::start();
    PmProcessPending();
    char tmpl[] = "/tmp/pmfiledlgXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The extensions mix upper and lower case to show that matching ignores it. The two files in
    // "subdir" serve the test that enters a directory.
    for (const char* name : {"a.GIF", "b.gif", "c.BMP", "d.jpg", "notes.txt", "subdir/e.gif", "subdir/f.txt"}) {
      std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
      FILE* f = fopen((dir + "/" + name).c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs("x", f);
      fclose(f);
    }
    PmSetResponder(actOnFileDialog, nullptr);
    gAskedKind = 0;
    gAskedData = nullptr;
  }
  void TearDown() override {
    // The responder goes first, then gAct, whose lambda holds references to the finished test's
    // local variables and must not be called any more.
    PmSetResponder(nullptr, nullptr);
    gAct = nullptr;
    PmProcessPending();
    std::filesystem::remove_all(dir);
  }
  // Builds a zeroed request, so lReturn starts at 0. The strings and the type list it points to
  // are static and stay valid after the structure is returned by value. The part of start after
  // the last slash, a name or patterns, ends up in the name field.
  FILEDLG dialog(ULONG fl, PFNWP proc, const std::string& start) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER | fl;
    fd.pszTitle = "Select Image";
    fd.pszOKButton = "Open";
    fd.pfnDlgProc = proc;
    fd.papszITypeList = kTypeNames;
    snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", start.c_str());
    return fd;
  }
  std::string dir;
};

TEST_F(FileDialog, AProcedureFilterListsOnlyWhatItAccepts) {
  FILEDLG fd = dialog(0, GifsOnlyWP, dir + "/");
  bool asked = false;
  gAct = [&](HWND dlg, PFILEDLG pfd) {
    asked = true;
    // The dialog works on the caller's own structure, not a copy, and keeps its address in
    // QWL_USER where a dialog procedure can find it.
    EXPECT_EQ(pfd, &fd);
    EXPECT_EQ(WinQueryWindowPtr(dlg, QWL_USER), (PVOID)&fd);
    EXPECT_EQ(listed(dlg), "a.GIF\nb.gif");
    EXPECT_FALSE(PmSelectFileDlgNames(dlg, "c.BMP"));         // not listed
    EXPECT_FALSE(PmSelectFileDlgNames(dlg, "a.GIF\nb.gif"));  // one name only
    EXPECT_TRUE(PmSelectFileDlgNames(dlg, "b.gif"));
    press(dlg, DID_OK);
  };
  // A modal call returns TRUE, not a window handle; the choice itself is read from the structure.
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), (HWND)TRUE);
  EXPECT_TRUE(asked);
  EXPECT_EQ(gAskedKind, PMR_FILEDLG);
  EXPECT_EQ(fd.lReturn, (LONG)DID_OK);
  EXPECT_EQ(std::string(fd.szFullFile), dir + "/b.gif");
  EXPECT_EQ(fd.papszFQFilename, nullptr);  // one name without FDS_MULTIPLESEL
}

TEST_F(FileDialog, TypingIntoTheNameFieldFiltersAgain) {
  FILEDLG fd = dialog(0, PatternFieldWP, dir + "/" + kAllPatterns);
  gAct = [&](HWND dlg, PFILEDLG) {
    EXPECT_EQ(fieldText(dlg), kAllPatterns);
    EXPECT_EQ(listed(dlg), "a.GIF\nb.gif\nc.BMP\nd.jpg");
    HWND field = WinWindowFromID(dlg, DID_FILENAME_FIELD);
    ASSERT_NE(field, NULLHANDLE);
    // Without this the typed characters would join the patterns already there instead of replacing
    // them.
    PmPressKey(field, KC_CTRL | KC_CHAR, 'a', 0);  // select it all, then type over it
    // The list is checked after every key. "*" matches all five plain files, "*." to "*.tx" match
    // none, and "*.txt" finds notes.txt again.
    struct Step {
      char typed;
      const char* names;
    } steps[] = {{'*', "a.GIF\nb.gif\nc.BMP\nd.jpg\nnotes.txt"}, {'.', ""}, {'t', ""}, {'x', ""}, {'t', "notes.txt"}};
    std::string sofar;
    for (const Step& s : steps) {
      sofar += s.typed;
      SCOPED_TRACE(sofar);
      PmPressKey(field, KC_CHAR, (USHORT)s.typed, 0);
      EXPECT_EQ(fieldText(dlg), sofar);
      EXPECT_EQ(listed(dlg), s.names);
    }
    press(dlg, DID_CANCEL);
  };
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, (LONG)DID_CANCEL);
}

TEST_F(FileDialog, TheTypeBoxSetsTheNameField) {
  FILEDLG fd = dialog(0, PatternFieldWP, dir + "/" + kAllPatterns);
  gAct = [&](HWND dlg, PFILEDLG) {
    HWND types = WinWindowFromID(dlg, DID_FILTER_CB);
    ASSERT_NE(types, NULLHANDLE);
    char first[80];
    WinQueryWindowText(types, sizeof first, first);
    EXPECT_STREQ(first, "<All Files>");
    // Three type names and the "<All Files>" entry that the dialog puts on top.
    ASSERT_EQ(LONGFROMMR(WinSendMsg(types, LM_QUERYITEMCOUNT, 0, 0)), 4);
    // Because of that top entry, an index here is one higher than in kTypeNames: 2 is the GIF
    // type, kTypeNames[1].
    struct Choice {
      SHORT index;
      const char* field;
      const char* names;
    } choices[] = {
        {2, "*.GIF", "a.GIF\nb.gif"}, {1, "*.BMP", "c.BMP"}, {0, kAllPatterns, "a.GIF\nb.gif\nc.BMP\nd.jpg"}};
    for (const Choice& c : choices) {
      SCOPED_TRACE(c.field);
      ASSERT_TRUE(PmChooseComboItem(types, c.index));
      EXPECT_EQ(fieldText(dlg), c.field);
      EXPECT_EQ(listed(dlg), c.names);
    }
    // Index 3 sets "*.JPG", which must still list "d.jpg" for the selection below to succeed.
    PmChooseComboItem(types, 3);
    EXPECT_TRUE(PmSelectFileDlgNames(dlg, "d.jpg"));
    press(dlg, DID_OK);
  };
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, (LONG)DID_OK);
  EXPECT_EQ(std::string(fd.szFullFile), dir + "/d.jpg");
}

TEST_F(FileDialog, AMultipleSelectionComesBackInTheListsOrder) {
  FILEDLG fd = dialog(FDS_MULTIPLESEL | FDS_MODELESS | FDS_HELPBUTTON, nullptr, dir + "/" + kAllPatterns);
  // With FDS_MODELESS the call returns the dialog's handle before the responder is asked. That is
  // why gAct can be set afterwards and refer to dlg; WinProcessDlg then runs it.
  HWND dlg = WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  ASSERT_NE(dlg, NULLHANDLE);
  ASSERT_NE(dlg, (HWND)TRUE);
  gAct = [&](HWND d, PFILEDLG) {
    EXPECT_EQ(d, dlg);
    // Without a procedure of its own the dialog lists what the field's patterns match.
    EXPECT_EQ(listed(d), "a.GIF\nb.gif\nc.BMP\nd.jpg");
    // The names are given as d, a, c but must come back as a, c, d. szFullFile receives the first
    // of them in the list's order.
    EXPECT_TRUE(PmSelectFileDlgNames(d, "d.jpg\na.GIF\nc.BMP"));
    press(d, DID_OK);
  };
  EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
  EXPECT_EQ(fd.lReturn, (LONG)DID_OK);
  ASSERT_EQ(fd.ulFQFCount, 3u);
  ASSERT_NE(fd.papszFQFilename, nullptr);
  EXPECT_EQ(std::string(fd.papszFQFilename[0]), dir + "/a.GIF");
  EXPECT_EQ(std::string(fd.papszFQFilename[1]), dir + "/c.BMP");
  EXPECT_EQ(std::string(fd.papszFQFilename[2]), dir + "/d.jpg");
  EXPECT_EQ(std::string(fd.szFullFile), dir + "/a.GIF");
  // The array of names belongs to the caller once the dialog has ended and is given back with this
  // call.
  EXPECT_TRUE(WinFreeFileDlgList(fd.papszFQFilename));
  // A modeless dialog still exists after WinProcessDlg, so the caller destroys it.
  EXPECT_TRUE(WinDestroyWindow(dlg));
  EXPECT_FALSE(WinIsWindow(0, dlg));
}

TEST_F(FileDialog, OkWaitsForAFileAndEntersADirectory) {
  FILEDLG fd = dialog(0, GifsOnlyWP, dir + "/");
  gAct = [&](HWND dlg, PFILEDLG pfd) {
    EXPECT_EQ(listed(dlg), "a.GIF\nb.gif");
    WinSetDlgItemText(dlg, DID_FILENAME_FIELD, "*.gif");
    press(dlg, DID_OK);  // patterns are no choice
    // Lets anything the press has posted take effect, so a dialog that ended late would be noticed
    // by the checks below.
    PmProcessPending();
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    EXPECT_EQ(pfd->lReturn, 0);
    WinSetDlgItemText(dlg, DID_FILENAME_FIELD, "subdir");
    press(dlg, DID_OK);  // a directory is entered
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    // The filter procedure also applies in the new directory, so "f.txt" is missing. The file
    // chosen next carries the new directory in its full path.
    EXPECT_EQ(listed(dlg), "e.gif");
    EXPECT_TRUE(PmSelectFileDlgNames(dlg, "e.gif"));
    press(dlg, DID_OK);
  };
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, (LONG)DID_OK);
  EXPECT_EQ(std::string(fd.szFullFile), dir + "/subdir/e.gif");
}

TEST_F(FileDialog, CancelAndEscapeEndItWithDidCancel) {
  // Both ways out must end alike: DID_CANCEL as the result, in lReturn as well, and the path in
  // the structure as it was passed in.
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel");
    FILEDLG fd = dialog(FDS_MODELESS, GifsOnlyWP, dir + "/a.GIF");
    HWND dlg = WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
    ASSERT_NE(dlg, NULLHANDLE);
    gAct = [&](HWND d, PFILEDLG) {
      EXPECT_EQ(fieldText(d), "a.GIF");  // the name given is selected
      // The key goes to the name field, which has the text to edit, and must still end the whole
      // dialog.
      if (escape)
        PmPressKey(WinWindowFromID(d, DID_FILENAME_FIELD), KC_VIRTUALKEY, 0, VK_ESC);
      else
        press(d, DID_CANCEL);
    };
    EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
    EXPECT_EQ(fd.lReturn, (LONG)DID_CANCEL);
    EXPECT_EQ(std::string(fd.szFullFile), dir + "/a.GIF");  // unchanged
    WinDestroyWindow(dlg);
  }
}

}  // namespace
