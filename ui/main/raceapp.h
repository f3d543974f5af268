#pragma once

// The application: records the data root and runs the main window; the program ends when the
// window has closed.
class CRaceApp
{
public:
    // The process's exit status: 0 after the main window has closed, 1 when the program
    // refused to start because it cannot tell where its data lives.
    int InitInstance();

    // The working directory becomes the data root. When it cannot be determined (the folder
    // was removed under the program, or may not be read) the operator is told and false
    // returned: the program must not scatter its files from the file system's root.
    static bool RecordDataRoot();
};
