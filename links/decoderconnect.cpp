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
    // A channel that does not open is not reported here (the serial line has said so); only
    // a reader that cannot start on an open channel is.
    bool opened = false;
    if (Miscl("ZARNCommType", 0) != 0)
        opened = link.OpenChannel(
            1, static_cast<int>(ReadSettingDword(kSettingsRoot, "ZARN", "IPPort", 0)),
            ReadSettingString(kSettingsRoot, "ZARN", "IPAddress", std::string()), {});
    else
        opened = link.OpenChannel(0, comPort, {}, {});
    if (opened && link.StartReader() != 0)
        link.PostToMain(WM_DECODER_NOT_FOUND);
}
