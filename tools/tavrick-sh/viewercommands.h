#pragma once

class Shell;
class ViewerFeed;

// The viewer feed of the session's outputs in the shell, as the main window serves it:
// "viewer start" and "viewer stop" switch the server as the Setup page's check box does. The
// shell's loop pumps the server.
class ViewerCommands
{
public:
    ViewerCommands(Shell &shell, ViewerFeed &feed);

private:
    void Switch(Shell &shell, bool on);

    ViewerFeed &m_feed;
};
