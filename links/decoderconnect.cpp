#include "links/decoderconnect.h"

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "platform/messagebox.h"

namespace {

std::uint32_t Miscl(const char *name, std::uint32_t defaultNumber)
{
    return ReadSettingDword(kSettingsRoot, "Miscl", name, defaultNumber);
}

} // namespace

void ConnectDecoder(CDecoderLink &link)
{
    if (g_DemoMode.load()) {
        if (link.StartReader() != 0)
            ShowMessageBox("Error Initializing Demo Mode!");
        return;
    }
    const int comPort = static_cast<int>(Miscl("ComPort", 1));
    if (link.m_decoderType.load() == DecoderHxa) {
        if (!link.OpenChannel(0, comPort, {}, {}) || link.StartReader() != 0)
            link.PostToMain(WM_DECODER_NOT_FOUND);
        return;
    }
    // A channel that does not open is not reported here (the serial line has said so, and a
    // TCP connection that cannot be made is told by the reader); only a reader that cannot
    // start is.
    if (Miscl("ZARNCommType", 0) != 0) {
        // The connection is made on the reader thread: a decoder that does not answer must
        // not hold up the window for the whole connect bound.
        if (link.StartTcpReader(
                ReadSettingString(kSettingsRoot, "ZARN", "IPAddress", std::string()),
                static_cast<int>(ReadSettingDword(kSettingsRoot, "ZARN", "IPPort", 0))) != 0)
            link.PostToMain(WM_DECODER_NOT_FOUND);
        return;
    }
    if (link.OpenChannel(0, comPort, {}, {}) && link.StartReader() != 0)
        link.PostToMain(WM_DECODER_NOT_FOUND);
}
