/*
 * Hands the decoder calls of the interface to the decoder link it holds by reference, and the
 * device-server search and switch to free functions.
 */
#include "core/decodercontrol.h"

#include "links/decoderlink.h"
#include "links/devicediscovery.h"
#include "options/optiontable.h"

void LinkDecoderControl::StopTiming()
{
    m_link.StopTiming();
}

void LinkDecoderControl::Close()
{
    m_link.Close();
}

bool LinkDecoderControl::OpenSerial(int port)
{
    return m_link.OpenChannel(0, port, std::string(), std::string());
}

int LinkDecoderControl::StartReader()
{
    return m_link.StartReader();
}

int LinkDecoderControl::StartTcpReader(const std::string &address, int port)
{
    return m_link.StartTcpReader(address, port);
}

void LinkDecoderControl::GetStatusTexts(std::string &clock, std::string &id,
                                        std::string &version) const
{
    m_link.GetStatusTexts(clock, id, version);
}

bool LinkDecoderControl::IsRetrying() const
{
    return m_link.IsRetrying();
}

const char *UnitNotFoundText(bool retrying)
{
    return retrying ? "Not Found, Retrying" : "Not Found";
}

std::optional<std::uint32_t> LinkDecoderControl::FindDeviceServer()
{
    // The leading :: picks the free function; without it the name would find this method, which
    // would call itself without end.
    return ::FindDeviceServer();
}

// DeviceServerOptions() is called anew for each switch, and its result goes along with the link.
void LinkDecoderControl::UseDeviceServer(DiscoveryPage *page, std::uint32_t address)
{
    ::UseDeviceServer(m_link, page, DeviceServerOptions(), address);
}
