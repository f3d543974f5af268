#pragma once

class CDecoderLink;
class Shell;

// The commands of the session's decoder link: connecting it from the settings as the main
// window does, closing it, starting and stopping timing on the decoder side, the one-second
// poll, letting time pass while the reader works, and the crossings it handed over.
void RegisterLinkCommands(Shell &shell, CDecoderLink &link);
