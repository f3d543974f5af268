#pragma once

// Binds the platform's message boxes to QMessageBox. Boxes asked for on another thread are
// shown on the user-interface thread while the asking thread waits for the answer; posted
// boxes are queued there and the posting thread goes on.
void InstallQtMessageBoxHook();
