#pragma once

#include "ui/main/dialogs/dlgeventmanagement.h"

class CRaceData;
class CResultsCommandPage;
class CResultsConversionPage;
class CResultsFileCommands;
class CUploadServer;
class QWidget;

// The main window's upload commands.

// Upload Results: the connect runs off the window's thread behind the "Status" window; when it
// fails, "Unable to establish connection with server."; while a session is timed nothing more
// happens (the connection is kept); otherwise the Event Management dialog runs modally and the
// connection and the session are closed after it.
void RunUploadResults(CUploadServer &server, bool timing, CResultsConversionPage *conversion,
                      const CDlgEventManagement::NewEventPrompt &askNewEvent, QWidget *parent);
// The same with the session's own results file commands doing the chooser's conversion, and
// the session's timing state read from its race data.
void RunUploadResults(CUploadServer &server, CResultsCommandPage &timingPage,
                      CResultsFileCommands &commands, CRaceData &race,
                      const CDlgEventManagement::NewEventPrompt &askNewEvent, QWidget *parent);

// Upload Settings: the dialog run modally; true when OK stored the settings.
bool RunUploadSettings(QWidget *parent);
