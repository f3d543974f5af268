#pragma once

#include <cstdint>

// Style bits of a static text, as the dialog templates give them.
enum StaticStyle : std::uint32_t {
    SS_LEFT = 0x0,
    SS_CENTER = 0x1,
    SS_RIGHT = 0x2,
    SS_LEFTNOWORDWRAP = 0xC,
    SS_TYPEMASK = 0x1F,
    SS_NOTIFY = 0x100,      // the control receives clicks
    SS_CENTERIMAGE = 0x200, // the text is centred, vertically too when on one line
};
