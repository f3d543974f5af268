/*
 * Gives the five order buttons their look from one table of buttons and icons.
 */
#include "ui/timing/movebuttons.h"

#include "resources/resourceids.h"
#include "widgets/iconbutton.h"

void SetUpMoveButtons(CIconButton &top, CIconButton &up, CIconButton &down, CIconButton &bottom,
                      CIconButton &reset)
{
    // The rows hold references, so the caller's own buttons are changed; their order has no
    // effect.
    const struct {
        CIconButton &button;
        int icon;
    } icons[] = {{top, IDI_MOVE_TOP}, {up, IDI_MOVE_UP}, {bottom, IDI_MOVE_BOTTOM},
                 {down, IDI_MOVE_DOWN}, {reset, IDI_RESET_ORDER}};
    for (const auto &icon : icons) {
        icon.button.SetIcon(icon.icon, icon.icon);
        icon.button.SetFlat(false);
    }
    top.OffsetColor(BTNST_COLOR_BK_IN, 30);
}
