#pragma once

class CIconButton;

// The Top, Up, Down, Bottom and Reset buttons beside the results and the line-up: each with its
// icon and raised, the Top button's pressed background a shade lighter.
void SetUpMoveButtons(CIconButton &top, CIconButton &up, CIconButton &down, CIconButton &bottom,
                      CIconButton &reset);
