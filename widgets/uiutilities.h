#pragma once

#include <QIcon>
#include <QString>

class NamedEvent;

// Helpers of the user-interface thread.

// The index of the small icon for a path in the program's shared icon list, chosen by the kind
// of entry only (the path need not exist and is not touched): a folder, or the open-folder icon
// with the open flag, or a file by its extension.
int GetShellIconIndex(const QString &path, bool folder, bool open);
// The icon at an index GetShellIconIndex gave; a null icon for any other index.
QIcon GetShellIcon(int index);

// Handles every event waiting for this thread, so that a long loop keeps its dialog alive.
// Handlers of the thread (another command of the same dialog too) may run inside; 0.
int PumpMessages();

// Waits for the event while handling this thread's events: 1 when it is set (at once when it
// already is), 0 when the time runs out.
int WaitWithMessages(const NamedEvent &event, int timeoutMs);
