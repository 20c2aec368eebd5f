// The system's virtual-key codes of the keys that the X server reports, as a pure mapping:
// the key's unshifted symbol and whether Num Lock is on go in, the code comes out. Needs no X
// server, so one table of cases can test it; platform/x11/input.cpp reads both from the event.
#pragma once

namespace rt {

// keysym: the X key symbol of the key's first level (the one without Shift), as a number.
// num_lock: the Num Lock state, which turns the keypad's navigation keys into its digits.
// Answers 0 for a key that has no code of ours.
int virtual_key_code(unsigned long keysym, bool num_lock);

}  // namespace rt
