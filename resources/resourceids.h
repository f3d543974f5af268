#pragma once

// Numbers of the program's icons and bitmaps, as the pages and dialogs name them.

inline constexpr int IDI_PROGRAM = 128;
inline constexpr int IDI_ABOUT = 145;

// The flag buttons of the Timing page.
inline constexpr int IDI_START = 169;
inline constexpr int IDI_CAUTION = 170;
inline constexpr int IDI_FINISH = 171;
inline constexpr int IDI_RED_FLAG = 172;
inline constexpr int IDI_PRE_START = 181;
inline constexpr int IDI_CAUTION_SCORE = 183;
inline constexpr int IDI_STOP = 184;
inline constexpr int IDI_CONTINUE = 238;

// The reorder buttons of the line-up dialog and the results pane.
inline constexpr int IDI_MOVE_TOP = 174;
inline constexpr int IDI_MOVE_BOTTOM = 175;
inline constexpr int IDI_MOVE_UP = 176;
inline constexpr int IDI_MOVE_DOWN = 177;
inline constexpr int IDI_RESET_ORDER = 178;

// The upload light of the Setup page.
inline constexpr int IDI_LIGHT_ON = 225;
inline constexpr int IDI_LIGHT_OFF = 228;

// The images of the Timing page's grids in a row on white, 16, 12 and 8 pixels wide: a lap
// counted by force, the finish flag, a lap counted since the leader's last lap.
inline constexpr int IDB_GRID_IMAGES_16 = 188;
inline constexpr int IDB_GRID_IMAGES_12 = 212;
inline constexpr int IDB_GRID_IMAGES_8 = 213;

// The last-lap window's picture.
inline constexpr int IDB_LAST_LAP = 237;

// The two-to-go window's picture.
inline constexpr int IDB_TWO_TO_GO = 246;
