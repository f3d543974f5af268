#pragma once

#include "links/viewerfeed.h"

class CRaceEngine;
class Shell;

// The viewer feed in the shell, as the main window holds it: "viewer start" and "viewer stop"
// switch the server as the Setup page's check box does. The shell's loop pumps the server.
class ViewerCommands
{
public:
    ViewerCommands(Shell &shell, CRaceEngine &engine);

    ViewerFeed &Feed() { return m_feed; }

private:
    void Switch(Shell &shell, bool on);

    ViewerFeed m_feed;
};
