/*
 * Gives the shared main-window pointer its one definition, null at start.
 */
#include "engine/windowmessages.h"

std::atomic<MessageTarget *> g_pMainDlg{nullptr};
