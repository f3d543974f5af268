#pragma once

#include "links/viewerfeed.h"

class CRaceEngine;
class Shell;

// The viewer feed in the shell, as the main window holds it: "viewer start" and "viewer stop"
// switch the server as the Setup page's check box does, and every crossing announced to the
// shell sends its racer's line to the viewers. The shell's loop pumps the server.
class ViewerCommands
{
public:
    ViewerCommands(Shell &shell, CRaceEngine &engine);

private:
    void Switch(Shell &shell, bool on);
    void OnLastCrossing();

    CRaceEngine &m_engine;
    ViewerFeed m_feed;
};
