// pm.h: the window-system layer. The one header the programs include: windows and messages
// (pmwin.h), the control classes (pmctl.h), drawing (pmgpi.h), the control program (pmdos.h), the
// file dialog (pmfiledlg.h), resources as constant data (pmres.h) and the test responder (responder.h).
#pragma once

#include "pm/pmctl.h"
#include "pm/pmdef.h"
#include "pm/pmdos.h"
#include "pm/pmfiledlg.h"
#include "pm/pmgpi.h"
#include "pm/pmres.h"
#include "pm/pmwin.h"
#include "pm/responder.h"
