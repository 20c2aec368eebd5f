// The caption of all three forms of the program (the viewer, the configure dialog and the
// preview); the single-instance test of the start-up looks for a window that bears it.
#pragma once

inline constexpr const char* kCaption = "Telvara Ekran Koruyucusu";
