// pmres.h: the records in which a program declares its resources as constant data -- menus,
// accelerator tables, dialog templates, string and message tables, icons -- and their registration.
// Included through pm/pm.h.
#pragma once

#include "pm/pmdef.h"

// Number of elements of a constant array, for the counts below.
#define PM_COUNT(a) ((ULONG)(sizeof(a) / sizeof((a)[0])))

// One item of a menu: MIS_TEXT (text with "~" before the mnemonic letter and "\t" before the
// accelerator text), MIS_SEPARATOR, or MIS_SUBMENU|MIS_TEXT with the submenu's items.
typedef struct _MENUDEF {
  USHORT afStyle;      // MIS_TEXT, MIS_SEPARATOR, MIS_SUBMENU | MIS_TEXT
  USHORT afAttribute;  // MIA_DISABLED, MIA_CHECKED
  USHORT id;           // command id (also the submenu's id)
  PCSZ pszText;
  const struct _MENUDEF* pSubItems;
  ULONG cSubItems;
} MENUDEF;

// A menu bar resource (FCF_MENU loads the one whose id is the frame's resource id).
typedef struct _MENURES {
  ULONG id;
  const MENUDEF* pItems;
  ULONG cItems;
} MENURES;

// One accelerator: with AF_CHAR `key` is a character ('l'), with AF_VIRTUALKEY a VK_* code;
// AF_CONTROL, AF_SHIFT, AF_ALT must all match. The first matching entry wins.
typedef struct _ACCELDEF {
  USHORT fs;
  USHORT key;
  USHORT cmd;
} ACCELDEF;

typedef struct _ACCELRES {
  ULONG id;
  const ACCELDEF* pAccels;
  ULONG cAccels;
} ACCELRES;

// One control of a dialog template. Position and size are in dialog units relative to the
// dialog's inside, origin at the bottom left: x and cx in quarters of the average character
// width, y and cy in eighths of the character height (so a line of text is 8 units high).
typedef struct _DLGITEM {
  PCSZ pszClass;  // WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_LISTBOX, WC_MLE, WC_SLIDER, WC_COMBOBOX, or a registered
                  // class
  PCSZ pszText;   // control text ("~" marks the mnemonic); for SS_ICON ignored (the program's icon)
  ULONG id;
  ULONG flStyle;  // WS_* | the class's own styles
  SHORT x;
  SHORT y;
  SHORT cx;
  SHORT cy;
  const void* pCtlData = nullptr;  // the class's creation data (SLDCDATA for a slider), or NULL
} DLGITEM;

// A dialog template: the frame text, frame flags and size in dialog units; the dialog is placed
// centred over its owner (over the screen when the owner is the desktop).
typedef struct _DLGTEMPLATE {
  ULONG id;
  PCSZ pszTitle;
  ULONG flStyle;        // WS_VISIBLE, FS_DLGBORDER ...
  ULONG flCreateFlags;  // FCF_TITLEBAR | FCF_SYSMENU (FCF_SIZEBORDER makes it resizable)
  SHORT cx;
  SHORT cy;
  const DLGITEM* pItems;
  ULONG cItems;
} DLGTEMPLATE;

// An entry of the string table (WinLoadString) or of the message table (WinLoadMessage).
typedef struct _STRINGDEF {
  ULONG id;
  PCSZ pszText;
} STRINGDEF;

// An icon or pointer: either XPM lines (ppszXpm, as an XPM file's string array) or raw pixels
// (cx by cy, 0xAARRGGBB, top row first). FCF_ICON uses the icon whose id is the resource id.
typedef struct _ICONDEF {
  ULONG id;
  const char* const* ppszXpm;
  LONG cx;
  LONG cy;
  const ULONG* pulArgb;
} ICONDEF;

// All resources of one program.
typedef struct _PMRESOURCES {
  const MENURES* pMenus;
  ULONG cMenus;
  const ACCELRES* pAccels;
  ULONG cAccels;
  const DLGTEMPLATE* pDialogs;
  ULONG cDialogs;
  const STRINGDEF* pStrings;
  ULONG cStrings;
  const STRINGDEF* pMessages;
  ULONG cMessages;
  const ICONDEF* pIcons;
  ULONG cIcons;
} PMRESOURCES;

// Registers the program's resources (the data must stay alive; constant data does). Called once,
// before WinCreateStdWindow; a later call replaces the set. NULL removes it.
void PmSetResources(const PMRESOURCES* pres);
// The registered dialog template `id`, or NULL.
const DLGTEMPLATE* PmFindDialogTemplate(ULONG id);
