// ogle_rc.cpp: ogle's resources as constant data -- the menu bar and accelerator table
// (resource 1), the dialog templates 1001 to 1007, the message table, the icon and the about
// box's picture.
#include <vector>

#include "viewer/image/messages.h"
#include "viewer/ogle.h"

namespace {

// ---- menu bar 1 ---------------------------------------------------------------------------------

constexpr USHORT OFF = MIA_DISABLED;  // enabled on WM_INITMENU while there is an image

// Rows marked OFF start greyed because they need an image, while Open and Exit work without one.
// The key named after the tab is only display text: the key itself works through the keys table
// below, so change both together.
const MENUDEF fileItems[] = {
    {MIS_TEXT, 0, IDM_OPEN, "~Open...\tCtrl+O", nullptr, 0},    {MIS_TEXT, OFF, IDM_REOPEN, "~Reopen", nullptr, 0},
    {MIS_TEXT, OFF, IDM_DELETE, "~Delete\tCtrl+D", nullptr, 0}, {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, 0, IDM_EXIT, "E~xit\tCtrl+X", nullptr, 0},
};
// Every command here acts on the current image, so each starts disabled. The letters marked with
// "~" (F, M, C, W, B, A, N) differ from one another, and a new item needs a letter of its own.
const MENUDEF editItems[] = {
    {MIS_TEXT, OFF, IDM_FLIP, "~Flip", nullptr, 0},
    {MIS_TEXT, OFF, IDM_MIRROR, "~Mirror", nullptr, 0},
    {MIS_TEXT, OFF, IDM_ROTATECW, "Rotate ~ClockWise", nullptr, 0},
    {MIS_TEXT, OFF, IDM_ROTATECCW, "Rotate CounterClock~Wise", nullptr, 0},
    {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, OFF, IDM_BRICONSAT, "~Brightness/Contrast...", nullptr, 0},
    {MIS_TEXT, OFF, IDM_RGBBALANCE, "RGB B~alance...", nullptr, 0},
    {MIS_TEXT, OFF, IDM_NEGATIVE, "~Negative", nullptr, 0},
};
// F3, F4 and F5 are repeated in the accelerator table with the same command ids. Options stays
// enabled because it changes settings and not the image.
const MENUDEF viewItems[] = {
    {MIS_TEXT, OFF, IDM_FULLSCREEN, "~Full Screen\tF3", nullptr, 0},
    {MIS_TEXT, OFF, IDM_FITIMAGE, "Fit ~Image\tF4", nullptr, 0},
    {MIS_TEXT, OFF, IDM_REFRESH, "~Refresh\tF5", nullptr, 0},
    {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, 0, IDM_OPTIONS, "~Options...", nullptr, 0},
};
// Only the image information depends on an image; the system and about boxes open at any time.
const MENUDEF helpItems[] = {
    {MIS_TEXT, OFF, IDM_IMAGEINFO, "~Image...", nullptr, 0},
    {MIS_TEXT, 0, IDM_SYSINFO, "~System...", nullptr, 0},
    {MIS_TEXT, 0, IDM_ABOUT, "~About...", nullptr, 0},
};
// The bar's order from left to right. PM_COUNT takes each submenu's length from its array, so a
// row added above needs no change here, but the arrays must stay defined before this one.
const MENUDEF bar[] = {
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_FILE, "~File", fileItems, PM_COUNT(fileItems)},
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_EDIT, "~Edit", editItems, PM_COUNT(editItems)},
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_VIEW, "~View", viewItems, PM_COUNT(viewItems)},
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_HELP, "~Help", helpItems, PM_COUNT(helpItems)},
};
// The menu, the accelerator table and the program icon share the id ID_OGLE, so one frame resource
// id finds all three.
const MENURES menus[] = {{ID_OGLE, bar, PM_COUNT(bar)}};

// ---- accelerator table 1 ------------------------------------------------------------------------

constexpr USHORT VK = AF_VIRTUALKEY;
// AF_CHAR rows compare the character itself, so each letter stands in both cases; without the
// capital rows, Ctrl+O would fail with Caps Lock on. The numbers 8101 to 8116 are the range
// IDM_SCROLLFIRST to IDM_SCROLLLAST. Eighteen rows cover these sixteen commands, as Page Up
// doubles Ctrl+Up (8111) and Page Down doubles Ctrl+Down (8112). Escape and Ctrl+M have no menu
// item, so this table is where their commands are bound.
const ACCELDEF keys[] = {
    {VK, VK_F3, IDM_FULLSCREEN},
    {VK, VK_F4, IDM_FITIMAGE},
    {VK, VK_F5, IDM_REFRESH},
    {VK, VK_ESC, IDM_ESCAPE},
    {AF_CHAR | AF_CONTROL, 'o', IDM_OPEN},
    {AF_CHAR | AF_CONTROL, 'O', IDM_OPEN},
    {AF_CHAR | AF_CONTROL, 'd', IDM_DELETE},
    {AF_CHAR | AF_CONTROL, 'D', IDM_DELETE},
    {AF_CHAR | AF_CONTROL, 'x', IDM_EXIT},
    {AF_CHAR | AF_CONTROL, 'X', IDM_EXIT},
    {AF_CHAR | AF_CONTROL, 'm', IDM_POINTER},
    {AF_CHAR | AF_CONTROL, 'M', IDM_POINTER},
    {VK | AF_ALT, VK_LEFT, 8101},
    {VK | AF_ALT, VK_RIGHT, 8102},
    {VK | AF_ALT, VK_UP, 8103},
    {VK | AF_ALT, VK_DOWN, 8104},
    {VK, VK_LEFT, 8105},
    {VK, VK_RIGHT, 8106},
    {VK, VK_UP, 8107},
    {VK, VK_DOWN, 8108},
    {VK | AF_CONTROL, VK_LEFT, 8109},
    {VK | AF_CONTROL, VK_RIGHT, 8110},
    {VK | AF_CONTROL, VK_UP, 8111},
    {VK, VK_PAGEUP, 8111},
    {VK | AF_CONTROL, VK_DOWN, 8112},
    {VK, VK_PAGEDOWN, 8112},
    {VK, VK_HOME, 8113},
    {VK, VK_END, 8114},
    {VK | AF_CONTROL, VK_PAGEUP, 8115},
    {VK | AF_CONTROL, VK_PAGEDOWN, 8116},
};
const ACCELRES accels[] = {{ID_OGLE, keys, PM_COUNT(keys)}};

// ---- dialog templates (x in quarter characters, y in eighth lines, origin bottom left) ---------

constexpr ULONG DLG_FRAME = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
// Part of every control style below; a control without it would be created hidden.
constexpr ULONG VISIBLE = WS_VISIBLE;
constexpr ULONG BUTTON = VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The button that Enter presses. Each dialog below has exactly one.
constexpr ULONG DEFBUTTON = BUTTON | BS_DEFAULT;
constexpr ULONG LABEL = VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
// The same bits as LABEL. The separate name marks texts that start empty and are filled while the
// program runs.
constexpr ULONG VALUE = VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
// The automatic styles change their own check mark on a click, so a dialog procedure need not
// handle clicks and can simply read the states when the dialog ends.
constexpr ULONG CHECK = VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Selecting one clears the others of its group, and a group runs from one WS_GROUP control to the
// next. The first radio button and the first control after the last one must therefore both carry
// WS_GROUP.
constexpr ULONG RADIO = VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// Draws a frame and a title only. It does not group the radio buttons; WS_GROUP does.
constexpr ULONG GROUP = VISIBLE | SS_GROUPBOX;

// As y grows upwards, rows further down the dialog have smaller values. Each box must enclose its
// rows by its numbers: "Display" spans 150 to 194 and holds the rows at 168 and 156. WS_GROUP on
// the progress check box ends the radio group, and on Ok it starts the button row.
const DLGITEM optionsItems[] = {
    {WC_STATIC, "Display", 0, GROUP, 6, 150, 268, 44},
    {WC_BUTTON, "N~ormal", IDC_OPT_NORMAL, RADIO | WS_GROUP, 14, 168, 250, 10},
    {WC_BUTTON, "~Fullscreen each loaded image automatically", IDC_OPT_AUTOFS, RADIO, 14, 156, 250, 10},
    {WC_STATIC, "Loading", 0, GROUP, 6, 100, 268, 44},
    {WC_BUTTON, "Show progress ~indicator", IDC_OPT_PROGRESS, CHECK | WS_GROUP, 14, 118, 250, 10},
    {WC_BUTTON, "Use ~idle time loading and saving", IDC_OPT_IDLE, CHECK, 14, 106, 250, 10},
    {WC_STATIC, "Colours and scaling", 0, GROUP, 6, 32, 268, 62},
    {WC_BUTTON, "Use ~palette manager", IDC_OPT_PALMAN, CHECK | WS_GROUP, 14, 70, 250, 10},
    {WC_BUTTON, "~Smooth palette change in adjustment dialogs", IDC_OPT_SMOOTH, CHECK, 14, 58, 250, 10},
    {WC_BUTTON, "Use Ogle's ~own scaling routines", IDC_OPT_OWNSCALE, CHECK, 14, 46, 250, 10},
    {WC_BUTTON, "~Ok", DID_OK, DEFBUTTON | WS_GROUP, 6, 8, 60, 16},
    {WC_BUTTON, "~Cancel", DID_CANCELBUTTON, BUTTON, 72, 8, 60, 16},
    {WC_BUTTON, "~Default", DID_DEFAULT, BUTTON, 138, 8, 60, 16},
};

// 101 increments give the arm positions 0 to 100, one for each whole per cent.
const SLDCDATA progressSlider = {sizeof(SLDCDATA), 101, 0, 0, 0};

// The slider is read-only because it just displays progress. Stop is the default button, so Enter
// chooses it, and its id has the same value (4) as the Cancel button of the other dialogs.
const DLGITEM progressItems[] = {
    {WC_STATIC, "", IDC_PROGRESS_TEXT, VALUE, 8, 64, 200, 10},
    {WC_SLIDER, "", IDC_PROGRESS_SLIDER, VISIBLE | SLS_HORIZONTAL | SLS_BOTTOM | SLS_READONLY | SLS_RIBBONSTRIP, 8, 24,
     200, 38, &progressSlider},
    {WC_BUTTON, "~Stop", DID_STOP, DEFBUTTON, 8, 6, 60, 16},
    {WC_BUTTON, "~Hide", DID_HIDE, BUTTON, 74, 6, 60, 16},
};

// The adjustment dialogs: per value a label, a slider of 201 increments (value + 100) with its
// scale, and an entry field.
const SLDCDATA adjustSlider = {sizeof(SLDCDATA), 201, 0, 0, 0};
// Snapping keeps the arm on a whole increment, so each position is a whole value: arm 0 is -100,
// arm 100 is 0 and arm 200 is +100.
constexpr ULONG ADJSLIDER = VISIBLE | WS_TABSTOP | SLS_HORIZONTAL | SLS_CENTER | SLS_SNAPTOINCREMENT;
constexpr ULONG ADJENTRY = VISIBLE | WS_TABSTOP | ES_RIGHT | ES_MARGIN;

// Expands to three items without a final comma, which the caller supplies. Label and entry field
// sit 12 above the slider's bottom, since (34 - 10) / 2 = 12 centres their height of 10 on its 34;
// a row at y = 108 has them at 120. DT_MNEMONIC is needed for a static text to treat "~" as a
// mnemonic mark. The style is a parameter because the two dialogs differ in it.
#define ADJUST_ROW(label, slider, entry, style, y)                     \
  {WC_STATIC, label, 0, LABEL | DT_MNEMONIC, 6, y + 12, 44, 10},       \
      {WC_SLIDER, "", slider, style, 52, y, 206, 34, &adjustSlider}, { \
    WC_ENTRYFIELD, "", entry, ADJENTRY, 264, y + 12, 32, 10            \
  }

// Rows lie 38 apart, which leaves 4 units between sliders 34 high. SLS_OWNERDRAW makes the slider
// ask its owner to draw its parts, so the dialog procedure has a share in painting these three.
const DLGITEM rgbBalanceItems[] = {
    ADJUST_ROW("~Red", IDC_RED_SLIDER, IDC_RED_ENTRY, ADJSLIDER | SLS_OWNERDRAW, 108),
    ADJUST_ROW("~Green", IDC_GREEN_SLIDER, IDC_GREEN_ENTRY, ADJSLIDER | SLS_OWNERDRAW, 70),
    ADJUST_ROW("~Blue", IDC_BLUE_SLIDER, IDC_BLUE_ENTRY, ADJSLIDER | SLS_OWNERDRAW, 32),
    {WC_BUTTON, "~Ok", DID_OK, DEFBUTTON | WS_GROUP, 6, 8, 60, 16},
    {WC_BUTTON, "~Cancel", DID_CANCELBUTTON, BUTTON, 72, 8, 60, 16},
    {WC_BUTTON, "~Reset", DID_RESET, BUTTON, 138, 8, 60, 16},
};

// The same layout as the RGB dialog, so both templates are 302 by 148. These sliders have no
// SLS_OWNERDRAW and draw themselves.
const DLGITEM briConSatItems[] = {
    ADJUST_ROW("~Brightness", IDC_BRIGHT_SLIDER, IDC_BRIGHT_ENTRY, ADJSLIDER, 108),
    ADJUST_ROW("C~ontrast", IDC_CONTRAST_SLIDER, IDC_CONTRAST_ENTRY, ADJSLIDER, 70),
    ADJUST_ROW("~Saturation", IDC_SAT_SLIDER, IDC_SAT_ENTRY, ADJSLIDER, 32),
    {WC_BUTTON, "~Ok", DID_OK, DEFBUTTON | WS_GROUP, 6, 8, 60, 16},
    {WC_BUTTON, "~Cancel", DID_CANCELBUTTON, BUTTON, 72, 8, 60, 16},
    {WC_BUTTON, "~Reset", DID_RESET, BUTTON, 138, 8, 60, 16},
};
#undef ADJUST_ROW

// "#12" refers to the picture by its number, as text, so it must be changed together with
// IDB_ABOUT. SS_ICON is why that picture is listed among the icons.
const DLGITEM aboutItems[] = {
    {WC_STATIC, "#12", 0, VISIBLE | SS_ICON, 8, 30, 64, 48},
    {WC_STATIC, "Ogle v1.00", 0, VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER, 82, 60, 110, 12},
    {WC_STATIC, "An image viewer for GIF, JPEG and BMP files.", 0, VISIBLE | SS_TEXT | DT_LEFT | DT_WORDBREAK, 82, 32,
     110, 24},
    {WC_BUTTON, "~Ok", DID_OK, DEFBUTTON, 72, 6, 60, 16},
};

// One row of an information dialog: the label with its dots, then the value.
#define INFO_ROW(label, id, y) \
  {WC_STATIC, label, 0, LABEL, 8, y, 120, 10}, { WC_STATIC, "", id, VALUE, 130, y, 170, 10 }

// The value ids 160 to 166 have no names in ogle.h, so code that fills these fields has to use the
// same numbers. The rows step down by 12.
const DLGITEM sysInfoItems[] = {
    INFO_ROW("PM Version .............................", 160, 98),
    INFO_ROW("Physical memory (RAM) ..................", 161, 86),
    INFO_ROW("Screen width ...........................", 162, 74),
    INFO_ROW("Screen height ..........................", 163, 62),
    INFO_ROW("Palette manager available ..............", 164, 50),
    INFO_ROW("Number of colors .......................", 165, 38),
    INFO_ROW("Number of physical colors ..............", 166, 26),
    {WC_BUTTON, "~Ok", DID_OK, DEFBUTTON, 124, 4, 60, 16},
};

// Value 174 is a second line under the image size, in the place of a row at y = 62. It is written
// out because INFO_ROW would add a label as well.
const DLGITEM imageInfoItems[] = {
    INFO_ROW("Filename ...............................", 170, 110),
    INFO_ROW("Filesize ...............................", 171, 98),
    INFO_ROW("Image format ...........................", 172, 86),
    INFO_ROW("Image size .............................", 173, 74),
    {WC_STATIC, "", 174, VALUE, 130, 62, 170, 10},
    INFO_ROW("Color space ............................", 175, 50),
    INFO_ROW("Number of colors .......................", 176, 38),
    {WC_BUTTON, "~Ok", DID_OK, DEFBUTTON, 124, 6, 60, 16},
};
#undef INFO_ROW

// Sizes are in the same units as the items, so a wider or higher control may need a larger
// template here. Only the progress dialog is created visible; the others can have their controls
// set in WM_INITDLG before they are shown.
const DLGTEMPLATE dialogs[] = {
    {IDD_ABOUT, "Ogle - About", 0, DLG_FRAME, 200, 84, aboutItems, PM_COUNT(aboutItems)},
    {IDD_OPTIONS, "Ogle - Options", 0, DLG_FRAME, 280, 200, optionsItems, PM_COUNT(optionsItems)},
    {IDD_PROGRESS, "Ogle", VISIBLE, DLG_FRAME, 216, 80, progressItems, PM_COUNT(progressItems)},
    {IDD_RGBBALANCE, "Ogle - RGB Balance", 0, DLG_FRAME, 302, 148, rgbBalanceItems, PM_COUNT(rgbBalanceItems)},
    {IDD_BRICONSAT, "Ogle - Brightness/Contrast/Saturation", 0, DLG_FRAME, 302, 148, briConSatItems,
     PM_COUNT(briConSatItems)},
    {IDD_SYSINFO, "Ogle - System Information", 0, DLG_FRAME, 308, 112, sysInfoItems, PM_COUNT(sysInfoItems)},
    {IDD_IMAGEINFO, "Ogle - Image Information", 0, DLG_FRAME, 308, 124, imageInfoItems, PM_COUNT(imageInfoItems)},
};

// ---- icon 1: an eye ------------------------------------------------------------------------------

const char* const iconXpm[] = {
    "32 32 5 1",
    "  c None",
    "k c #202020",
    "w c #F4F4F4",
    "b c #2A6FC9",
    "p c #000000",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "            kkkkkkkk            ",
    "        kkkkwwwwwwwwkkkk        ",
    "      kkwwwwwwwwwwwwwwwwkk      ",
    "    kkwwwwwwwbbbbbbwwwwwwwkk    ",
    "   kwwwwwwwbbbbbbbbbbwwwwwwwk   ",
    "  kwwwwwwwbbbbbbbbbbbbwwwwwwwk  ",
    " kwwwwwwwbbbbbppppbbbbbwwwwwwwk ",
    "kwwwwwwwwbbbbppppppbbbbwwwwwwwwk",
    "kwwwwwwwwbbbbppppppbbbbwwwwwwwwk",
    "kwwwwwwwwbbbbppppppbbbbwwwwwwwwk",
    "kwwwwwwwwbbbbppppppbbbbwwwwwwwwk",
    " kwwwwwwwbbbbbppppbbbbbwwwwwwwk ",
    "  kwwwwwwwbbbbbbbbbbbbwwwwwwwk  ",
    "   kwwwwwwwbbbbbbbbbbwwwwwwwk   ",
    "    kkwwwwwwwbbbbbbwwwwwwwkk    ",
    "      kkwwwwwwwwwwwwwwwwkk      ",
    "        kkkkwwwwwwwwkkkk        ",
    "            kkkkkkkk            ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};
// ---- bitmap 12: the about box's picture, a framed landscape ---------------------------------------

const char* const aboutXpm[] = {
    "32 32 6 1",
    "f c #8B5A2B",
    "k c #3B2410",
    "s c #7EC8F0",
    "y c #F8D030",
    "g c #3C9A3C",
    "d c #5A7A9A",
    "ffffffffffffffffffffffffffffffff",
    "ffffffffffffffffffffffffffffffff",
    "ffkkkkkkkkkkkkkkkkkkkkkkkkkkkkff",
    "ffksssssssssssssssssssssssssskff",
    "ffksssssssssssssssssssssssssskff",
    "ffksssssssssssssssssssssssssskff",
    "ffksssssssssssssssssyyysssssskff",
    "ffkssssssssssssssssyyyyyssssskff",
    "ffksssssssssssssssyyyyyyysssskff",
    "ffksssssssssssssssyyyyyyysssskff",
    "ffksssssssssssssssyyyyyyysssskff",
    "ffkssssssssssssssssyyyyyssssskff",
    "ffksssssssssssssssssyyysssssskff",
    "ffksssssssssssssssssssssssssskff",
    "ffksssssssssssssssssssssssssskff",
    "ffksssssssssssssssssssssssssskff",
    "ffksssssssssssssssssssssssssskff",
    "ffkssssssssssssssssssssddddddkff",
    "ffksssssssssssssssssssdddddddkff",
    "ffksssssssssssssssssdddddddddkff",
    "ffkssssssssssssssssddddddddddkff",
    "ffkddsssssssssssssdddddddddddkff",
    "ffkdddsgggggggsssdddddddddgggkff",
    "ffkdddgggggggggddddddddddggggkff",
    "ffkdgggggggggggggddddddggggggkff",
    "ffkggggggggggggggggggggggggggkff",
    "ffkggggggggggggggggggggggggggkff",
    "ffkggggggggggggggggggggggggggkff",
    "ffkggggggggggggggggggggggggggkff",
    "ffkkkkkkkkkkkkkkkkkkkkkkkkkkkkff",
    "ffffffffffffffffffffffffffffffff",
    "ffffffffffffffffffffffffffffffff",
};

// The about picture is registered as an icon because the about box shows it through an SS_ICON
// control.
const ICONDEF icons[] = {{ID_OGLE, iconXpm, 0, 0, nullptr}, {IDB_ABOUT, aboutXpm, 0, 0, nullptr}};

// ---- the message table --------------------------------------------------------------------------

std::vector<STRINGDEF> messageTable() {
  // Collects the texts in ascending id order. Both ends of the range are included, and ids without
  // a text are skipped, so the table has gaps; a message numbered outside 1000 to 2000 would not
  // get in.
  std::vector<STRINGDEF> out;
  for (ULONG id = 1000; id <= 2000; id++)
    if (const char* text = ImageMessageText(id)) out.push_back(STRINGDEF{id, text});
  return out;
}

}  // namespace

const PMRESOURCES* OgleResources() {
  // Built during the first call and kept until the program ends. It must come before res, which
  // stores its data pointer and size, and it must not change afterwards, because growth could move
  // the data.
  static const std::vector<STRINGDEF> messages = messageTable();
  // The entries are positional pairs of pointer and count, so their order must follow PMRESOURCES.
  // The pair nullptr, 0 leaves one kind of resource empty. The cast is needed because braces do
  // not allow a narrowing conversion from size_t.
  static const PMRESOURCES res = {menus,           PM_COUNT(menus),        accels,  PM_COUNT(accels),
                                  dialogs,         PM_COUNT(dialogs),      nullptr, 0,
                                  messages.data(), (ULONG)messages.size(), icons,   PM_COUNT(icons)};
  return &res;
}
