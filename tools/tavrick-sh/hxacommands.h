#pragma once

class CDecoderLink;
class Shell;

// The bus decoder's state as "STATE hxa=<n>" lines, the Setup page's "Auto Discover"
// ("discover") and the Recovery dialog's RECOVER with what the Timing page does after it
// ("recover N [clear]"), on the shell's decoder link. Registered while no reader runs.
void RegisterHxaCommands(Shell &shell, CDecoderLink &link);
