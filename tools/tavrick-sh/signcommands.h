#pragma once

class Session;
class Shell;

// The scoreboard's and the lap receiver's commands: the sign writer's port, type, positions,
// refresh, clear and flags, and the lap-receiver port with a line queued per lap, those of the
// session. The sign writer starts from the settings the Setup page reads; a lost sign port
// shows the main window's message box.
void RegisterSignCommands(Shell &shell, Session &session);
