// The platform's system folder, where a program installs itself as a screen saver. Here it is
// a folder of the user's own: $TELVARA_SYSTEM_DIR when set (tests use it), otherwise
// $XDG_DATA_HOME/telvara/system (~/.local/share/telvara/system by default), created with
// mode 0700 when missing. No X server involved.
#pragma once

// Writes the folder's path, without a closing separator, and a terminating zero into buffer
// and answers its length. When the path and its zero do not fit into size characters, writes
// nothing and answers the size they need. 0 when there is no such folder to be had.
unsigned GetSystemDirectoryA(char* buffer, unsigned size);
