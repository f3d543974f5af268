#include "links/decoderconnect.h"

#include "engine/options.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "platform/messagebox.h"

void ConnectDecoder(CDecoderLink &link, const DecoderEndpoint &endpoint)
{
    if (g_DemoMode.load()) {
        if (link.StartReader() != 0)
            ShowMessageBox("Error Initializing Demo Mode!");
        return;
    }
    const int comPort = endpoint.comPort;
    if (link.m_decoderType.load() == DecoderHxa) {
        if (!link.OpenChannel(0, comPort, {}, {}) || link.StartReader() != 0)
            link.PostNotice(WM_DECODER_NOT_FOUND);
        return;
    }
    // A channel that does not open is not reported here (the serial line has said so, and a
    // TCP connection that cannot be made is told by the reader); only a reader that cannot
    // start is.
    if (endpoint.tcp) {
        // The connection is made on the reader thread: a decoder that does not answer must
        // not hold up the window for the whole connect bound.
        if (link.StartTcpReader(endpoint.address, endpoint.port) != 0)
            link.PostNotice(WM_DECODER_NOT_FOUND);
        return;
    }
    if (link.OpenChannel(0, comPort, {}, {}) && link.StartReader() != 0)
        link.PostNotice(WM_DECODER_NOT_FOUND);
}
