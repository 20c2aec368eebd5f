// The screen saver's password dialogs: changing the password (PwdChangePasswordA, provider
// "SCRSAVE") and asking for it (VerifyScreenSavePwd). Both are modal X dialogs owned by the
// given window when it exists; the password goes only into the store of platform/password.h,
// as a hash.
#pragma once

#include "platform/win_types.h"

inline constexpr int ERROR_CANCELLED = 1223;

// Asks for the new password twice; two different entries are shown as such and asked again.
// Equal entries are stored (empty ones switch the password off). 0 when stored; ERROR_CANCELLED
// when the user cancels; the registry's error (after a box that says so) when it cannot be
// stored; ERROR_INVALID_PARAMETER (87), without a dialog, for a provider other than "SCRSAVE".
int PwdChangePasswordA(const char* provider, HWND owner, DWORD reserved1, DWORD reserved2);

// 1 when no password is switched on (no dialog then) or the password typed matches; 0 when it
// does not, on cancel, and when the registry cannot tell (no dialog then).
BOOL VerifyScreenSavePwd(HWND owner);
