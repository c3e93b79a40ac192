// Tells from the registry whether the suite is installed and in which
// edition, and decides at start-up whether the launcher stays hidden.
#pragma once

#include "host/system.h"

// True when the 2009 edition is registered: under
// HKEY_LOCAL_MACHINE\SOFTWARE\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054},
// "PRODUCTNAME" renders as "Halvex Web Guard" and "PRODUCTVERSION" begins
// with "16".
bool HWG2009_Detection(host::System& system);

// True when the 2008 edition is registered: under
// HKEY_LOCAL_MACHINE\SOFTWARE\Orvanta\HWGOEM, "version" begins with "15".
bool HWG2008_Detection(host::System& system);

enum class Gate_Decision { Show, Stay_Hidden };

// The start-up gate: Stay_Hidden when the 2009 edition is registered and the
// 2008 edition is not. The caller reports it and closes the window.
Gate_Decision Installed_Suite_Gate(host::System& system);
