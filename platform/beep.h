#pragma once

// The system's short alert sound (a crossing taken with sound on), where the decoders ask for
// it. No sound is bound to it, so it is silent; the desk's tones go through the tone queue.
void SystemBeep();
