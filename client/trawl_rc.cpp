// trawl_rc.cpp: trawl's resources as data: menu 1000, accelerator table 1000, icon 1000, the
// string table and the dialog templates 100 (About), 200 (Known Sources), 204 (Edit Source),
// 231 (Source Deletion Confirmation) and 300 (Document Viewer Specifications).
#include "client/globals.h"
#include "client/resource.h"

namespace {

// ---- menu 1000 ----------------------------------------------------------------------------------

const MENUDEF sources_items[] = {
    {MIS_TEXT, 0, IDM_LISTSOURCES, "~List Sources\tCtrl+L", nullptr, 0},
    {MIS_TEXT, 0, IDM_EDITSOURCE, "~Edit Source\tCtrl+E", nullptr, 0},
    {MIS_TEXT, 0, IDM_USESOURCE, "~Use Source\tCtrl+U", nullptr, 0},
    {MIS_TEXT, 0, IDM_NEWSOURCE, "~Create a New Source\tCtrl+C", nullptr, 0},
    {MIS_TEXT, 0, IDM_FLUSHSOURCES, "~Flush Window:  Stop Using All Sources\tCtrl+F", nullptr, 0},
    {MIS_TEXT, 0, IDM_STOPSOURCE, "~Stop Using Selected Source\tCtrl+S", nullptr, 0},
};
// The labels here carry no key after a tab, because accel_keys has no entry for these three
// commands. In the Sources items the text after \t is display only; the key itself works through
// accel_keys, so a new shortcut needs both places changed.
const MENUDEF documents_items[] = {
    {MIS_TEXT, 0, IDM_DISPLAYDOC, "~Display Selected Document", nullptr, 0},
    {MIS_TEXT, 0, IDM_USEDOC, "~Use Document for Relevance Feedback", nullptr, 0},
    {MIS_TEXT, 0, IDM_STOPDOC, "~Stop Using Document for Relevance Feedback", nullptr, 0},
};
// A single item still needs an array, since its menu_bar entry takes a pointer and a count.
const MENUDEF options_items[] = {
    {MIS_TEXT, 0, IDM_VIEWERS, "~Document Viewers", nullptr, 0},
};
// F1 and F2 reach the same two commands through accel_keys, although these labels don't show the
// keys. The separator has no text and id 0, so it stands for no command.
const MENUDEF help_items[] = {
    {MIS_TEXT, 0, IDM_HELPINDEX, "Help ~Index. . .", nullptr, 0},
    {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, 0, IDM_ABOUT, "A~bout. . .", nullptr, 0},
};
// Each entry points at an item array defined above it. PM_COUNT takes the length from the array
// itself, so an item added there needs no change here.
const MENUDEF menu_bar[] = {
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_SOURCESMENU, "~Sources", sources_items, PM_COUNT(sources_items)},
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_DOCUMENTSMENU, "~Documents", documents_items, PM_COUNT(documents_items)},
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_OPTIONSMENU, "~Options", options_items, PM_COUNT(options_items)},
    {MIS_SUBMENU | MIS_TEXT, 0, IDM_HELPMENU, "~Help", help_items, PM_COUNT(help_items)},
};
// Menu, accelerator table and icon share ID_RESOURCE because a standard PM frame window looks up
// all three under one resource id. Giving one of them another id would hide it from such a frame.
const MENURES menus[] = {{ID_RESOURCE, menu_bar, PM_COUNT(menu_bar)}};

// ---- accelerator table 1000: the letters with the control key in both cases ----------------------

const ACCELDEF accel_keys[] = {
    {AF_VIRTUALKEY, VK_F2, IDM_ABOUT},
    {AF_VIRTUALKEY, VK_F1, IDM_HELPINDEX},
    {AF_CHAR | AF_CONTROL, 'l', IDM_LISTSOURCES},
    {AF_CHAR | AF_CONTROL, 'L', IDM_LISTSOURCES},
    {AF_CHAR | AF_CONTROL, 'u', IDM_USESOURCE},
    {AF_CHAR | AF_CONTROL, 'U', IDM_USESOURCE},
    {AF_CHAR | AF_CONTROL, 'c', IDM_NEWSOURCE},
    {AF_CHAR | AF_CONTROL, 'C', IDM_NEWSOURCE},
    {AF_CHAR | AF_CONTROL, 's', IDM_STOPSOURCE},
    {AF_CHAR | AF_CONTROL, 'S', IDM_STOPSOURCE},
    {AF_CHAR | AF_CONTROL, 'f', IDM_FLUSHSOURCES},
    {AF_CHAR | AF_CONTROL, 'F', IDM_FLUSHSOURCES},
    {AF_CHAR | AF_CONTROL, 'e', IDM_EDITSOURCE},
    {AF_CHAR | AF_CONTROL, 'E', IDM_EDITSOURCE},
};
// AF_CHAR entries match a character code, and Caps Lock or Shift turns 'l' into 'L', so each of
// the six letters takes two rows. The function keys are matched as virtual keys, which have no
// case, and take one.
const ACCELRES accels[] = {{ID_RESOURCE, accel_keys, PM_COUNT(accel_keys)}};

// ---- string table ---------------------------------------------------------------------------------

const STRINGDEF strings[] = {
    {IDS_TITLE, "Trawl, Version 1.1"},
    {IDS_ABOUTITEM, "~About...\tF2"},
};

// ---- icon 1000: a trawl net with its catch ------------------------------------------------------------

const char* const icon_xpm[] = {
    "32 32 4 1",
    "  c None",
    "b c #8B5A2B",
    "o c #1E64C8",
    "k c #000000",
    "                                ",
    "                                ",
    "              bbbb              ",
    "              bbbb              ",
    "              bbbb              ",
    "              bbbb              ",
    "              bbbb              ",
    "              bbbb              ",
    "    bbbbbbbbbbbbbbbbbbbbbbbb    ",
    "    bbbbbbbbbbbbbbbbbbbbbbbb    ",
    "    bbbbbbbbbbbbbbbbbbbbbbbb    ",
    "    bbbbbbbbbbbbbbbbbbbbbbbb    ",
    "            bb   bb             ",
    "            bb   bb             ",
    "           b  b b  b b          ",
    "               b    b           ",
    "           b  b b  b b          ",
    "            bb   bb   bb        ",
    "            bb   bb   bb        ",
    "         b b  b b  b b  b       ",
    "          b    ooo  b    o      ",
    "         b booooooooob  oo      ",
    "       bb  ooooooookoobooo      ",
    "       bb  ooooooooooobooo      ",
    "      b  b booooooooob  oob     ",
    "     b    b    ooo  b    o      ",
    "    b b  b b  b b  b b  b b     ",
    "   b   bb   bb   bb   bb   bb   ",
    "   b   bb   bb   bb   bb   bb   ",
    "    b b  b b  b b  b b  b b  b  ",
    "                                ",
    "                                ",
};
// The first string of icon_xpm announces 32 columns, 32 rows, 4 colours and 1 character per pixel.
// The array must therefore hold 1 + 4 + 32 = 37 strings, and a change to the picture's size or
// colours has to change that string too.
const ICONDEF icons[] = {{ID_RESOURCE, icon_xpm, 0, 0, nullptr}};

// ---- dialog templates (dialog units: x in quarter characters, y in eighth lines, origin bottom left)

constexpr ULONG DLG_STYLE = FS_DLGBORDER;
// The frame has no sizing border, so the user cannot resize a dialog, and the items can sit at
// fixed coordinates.
constexpr ULONG DLG_FRAME = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
// A PM window created without WS_VISIBLE exists but is not drawn, so every item style below
// includes this bit.
constexpr ULONG VISIBLE = WS_VISIBLE;
// A push button posts WM_COMMAND with its id to the dialog. BS_DEFAULT is left out here and added
// to one button per dialog, the one that Enter presses.
constexpr ULONG BUTTON = VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// DT_LEFT is zero in PM, so a template can add DT_CENTER to this style and get centred text. There
// is no WS_TABSTOP, because a label takes no input.
constexpr ULONG LABEL = VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
// These fields are multi-line entry controls even where one line is wanted, and such a control
// takes Enter and Tab as text. The viewers dialog therefore subclasses its fields with ViewerWP,
// which swallows both keys.
constexpr ULONG FIELD = VISIBLE | WS_TABSTOP | MLS_BORDER;

// The version text is a literal of its own, separate from IDS_TITLE in the string table, so a new
// version has to be entered in both. The button is centred: 72 + 40 / 2 = 92, half of the dialog's
// width of 184.
const DLGITEM about_items[] = {
    {WC_STATIC, "", IDT_ABOUTICON, VISIBLE | SS_ICON, 16, 40, 32, 32},
    {WC_STATIC, "Trawl, Version 1.1", IDT_ABOUTTEXT, VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER, 56, 48, 112, 16},
    {WC_BUTTON, "OK", IDB_OK, BUTTON | BS_DEFAULT, 72, 8, 40, 14},
};

// The suffix keeps this array apart from the menu's sources_items. The buttons stand 6 units apart
// and the last ends at 208 + 90 = 298, flush with the right edge of the list (6 + 292). A wider
// button means moving those after it.
const DLGITEM sources_items_dlg[] = {
    {WC_LISTBOX, "", IDL_SOURCELIST, VISIBLE | WS_TABSTOP, 6, 28, 292, 110},
    {WC_BUTTON, "~Close", IDB_CLOSESOURCES, BUTTON, 6, 6, 36, 14},
    {WC_BUTTON, "~Edit Source", IDB_EDITSOURCE, BUTTON, 48, 6, 60, 14},
    {WC_BUTTON, "~Use Selected Source", IDB_USESOURCE, BUTTON | BS_DEFAULT, 114, 6, 88, 14},
    {WC_BUTTON, "~Delete Selected Source", IDB_DELSOURCE, BUTTON, 208, 6, 90, 14},
};

// Edit Source: one row per field, label then entry field, from the top down.
constexpr SHORT ROW(int n) { return static_cast<SHORT>(188 - 14 * n); }
// ROW(0) is 188 and ROW(7) is 90, just above the description box, which spans 42 to 84. A further
// row would start at ROW(8) = 76 and overlap that box, so adding a field means raising the rows
// and the dialog's height of 204. The file name field is shorter than the others (62 to 250) to
// leave room for the fixed ".src" label, which ends at 274 like the other fields. Tab follows the
// order of the items in the array.
const DLGITEM editsrc_items[] = {
    {WC_STATIC, "DB Name:", IDT_EDITSRC_FIRST + 0, LABEL, 6, ROW(0), 52, 12},
    {WC_MLE, "", IDE_DBNAME, FIELD, 62, ROW(0), 212, 12},
    {WC_STATIC, "IP Name:", IDT_EDITSRC_FIRST + 1, LABEL, 6, ROW(1), 52, 12},
    {WC_MLE, "", IDE_IPNAME, FIELD, 62, ROW(1), 212, 12},
    {WC_STATIC, "IP Address:", IDT_EDITSRC_FIRST + 2, LABEL, 6, ROW(2), 52, 12},
    {WC_MLE, "", IDE_IPADDRESS, FIELD, 62, ROW(2), 212, 12},
    {WC_STATIC, "Cost:", IDT_EDITSRC_FIRST + 3, LABEL, 6, ROW(3), 52, 12},
    {WC_MLE, "", IDE_COST, FIELD, 62, ROW(3), 212, 12},
    {WC_STATIC, "TPC Port:", IDT_EDITSRC_FIRST + 4, LABEL, 6, ROW(4), 52, 12},
    {WC_MLE, "", IDE_TCPPORT, FIELD, 62, ROW(4), 212, 12},
    {WC_STATIC, "Version:", IDT_EDITSRC_FIRST + 5, LABEL, 6, ROW(5), 52, 12},
    {WC_MLE, "", IDE_VERSION, FIELD, 62, ROW(5), 212, 12},
    {WC_STATIC, "Cost Unit:", IDT_EDITSRC_FIRST + 6, LABEL, 6, ROW(6), 52, 12},
    {WC_MLE, "", IDE_COSTUNIT, FIELD, 62, ROW(6), 212, 12},
    {WC_STATIC, "Maintainer:", IDT_EDITSRC_FIRST + 7, LABEL, 6, ROW(7), 52, 12},
    {WC_MLE, "", IDE_MAINTAINER, FIELD, 62, ROW(7), 212, 12},
    {WC_STATIC, "Description:", IDT_EDITSRC_FIRST + 8, LABEL, 6, 72, 52, 12},
    {WC_MLE, "", IDE_DESCRIPTION, FIELD | MLS_WORDWRAP | MLS_VSCROLL, 62, 42, 212, 42},
    {WC_STATIC, "Filename:", IDT_EDITSRC_FIRST + 9, LABEL, 6, 26, 52, 12},
    {WC_MLE, "", IDE_FILENAME, FIELD, 62, 26, 188, 12},
    {WC_STATIC, ".src", IDT_EDITSRC_FIRST + 10, LABEL, 254, 26, 20, 12},
    {WC_BUTTON, "~Save", IDB_OK, BUTTON | BS_DEFAULT, 62, 6, 48, 14},
    {WC_BUTTON, "~Cancel", IDB_CANCEL, BUTTON, 118, 6, 48, 14},
};

// STOP! is the default button, so pressing Enter without reading keeps the file. The list has no
// tab stop, which leaves the two buttons as the stops for Tab.
const DLGITEM delok_items[] = {
    {WC_STATIC, "OK to delete this source file?", IDT_DELOKTEXT, LABEL | DT_CENTER, 6, 62, 188, 12},
    {WC_LISTBOX, "", IDL_DELFILE, VISIBLE, 6, 28, 188, 30},
    {WC_BUTTON, "OK", IDB_OK, BUTTON, 40, 6, 48, 14},
    {WC_BUTTON, "STOP!", IDB_CANCEL, BUTTON | BS_DEFAULT, 112, 6, 48, 14},
};

// Document Viewer Specifications: row i holds the type field 320 + 2 i and the program 321 + 2 i.
constexpr SHORT VROW(int i) { return static_cast<SHORT>(100 - 14 * i); }
// DlgViewersWP walks ids 320 to 331 and maps field k to viewers[k / 2][k % 2]: field 327 is k = 7,
// the program of row 3, at VROW(3) = 58. The ids must stay consecutive, type before program, with
// exactly VIEWER_ROWS pairs. A seventh row would land at VROW(6) = 16, on top of the buttons (8 to
// 22). That procedure also tests the commands as the literals 1 and 2, so the button ids must keep
// matching them.
const DLGITEM viewers_items[] = {
    {WC_STATIC, "Document Type", IDT_VIEWERS_FIRST + 0, LABEL, 6, 116, 80, 10},
    {WC_STATIC, "Viewer Program", IDT_VIEWERS_FIRST + 1, LABEL, 92, 116, 140, 10},
    {WC_MLE, "", IDE_VIEWERFIRST + 0, FIELD, 6, VROW(0), 80, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 1, FIELD, 92, VROW(0), 156, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 2, FIELD, 6, VROW(1), 80, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 3, FIELD, 92, VROW(1), 156, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 4, FIELD, 6, VROW(2), 80, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 5, FIELD, 92, VROW(2), 156, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 6, FIELD, 6, VROW(3), 80, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 7, FIELD, 92, VROW(3), 156, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 8, FIELD, 6, VROW(4), 80, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 9, FIELD, 92, VROW(4), 156, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 10, FIELD, 6, VROW(5), 80, 12},
    {WC_MLE, "", IDE_VIEWERFIRST + 11, FIELD, 92, VROW(5), 156, 12},
    {WC_BUTTON, "~Save", IDB_OK, BUTTON | BS_DEFAULT, 70, 8, 48, 14},
    {WC_BUTTON, "~Close", IDB_CANCEL, BUTTON, 136, 8, 48, 14},
};

// Known Sources is the one template with VISIBLE in its own style, so it appears as soon as it is
// created; the other four start hidden until they are shown. The two numbers after the frame flags
// are the width and height that the item coordinates must fit: in the viewers dialog the program
// fields end at 92 + 156 = 248, inside 254.
const DLGTEMPLATE dialogs[] = {
    {DLG_ABOUT, "Product Information", DLG_STYLE, DLG_FRAME, 184, 80, about_items, PM_COUNT(about_items)},
    {DLG_SOURCES, "                   Known Sources                   ", VISIBLE | DLG_STYLE, DLG_FRAME, 304, 144,
     sources_items_dlg, PM_COUNT(sources_items_dlg)},
    {DLG_EDITSRC, "Edit Source", DLG_STYLE, DLG_FRAME, 280, 204, editsrc_items, PM_COUNT(editsrc_items)},
    {DLG_DELOK, "Source Deletion Confirmation", DLG_STYLE, DLG_FRAME, 200, 80, delok_items, PM_COUNT(delok_items)},
    {DLG_VIEWERS, "Document Viewer Specifications", DLG_STYLE, DLG_FRAME, 254, 130, viewers_items,
     PM_COUNT(viewers_items)},
};

// The initialiser is positional, one pointer and count per kind of resource, so the empty pair
// must stay to keep the icons in their own place.
const PMRESOURCES resources = {
    menus,   PM_COUNT(menus),
    accels,  PM_COUNT(accels),
    dialogs, PM_COUNT(dialogs),
    strings, PM_COUNT(strings),
    nullptr, 0,
    icons,   PM_COUNT(icons),
};

}  // namespace

// This is the one name visible outside the unnamed namespace. The tables have static storage, so
// the pointer handed over stays valid for the whole run. The call has to come before anything is
// loaded by one of these ids.
void register_resources() { PmSetResources(&resources); }
