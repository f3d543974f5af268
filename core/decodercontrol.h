#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CDecoderLink;
class DiscoveryPage;

// What the status of a unit that does not answer reads: it is still looked for, or not.
const char *UnitNotFoundText(bool retrying);

// What the Setup page does to the decoder link when the operator changes the decoder: stop
// timing, close, open a serial line or a TCP connection, start the reader, read its status
// texts, and find a decoder behind a device server. The program's is its session's decoder
// link; the page's tests follow the calls on a recording one of their own.
class DecoderControl
{
public:
    virtual ~DecoderControl() = default;

    virtual void StopTiming() = 0;
    virtual void Close() = 0;
    // The serial line on the COM port at the decoder type's rate: true when it opened.
    virtual bool OpenSerial(int port) = 0;
    // 0 when the reader started (in demo mode it runs the demo source), -1 otherwise.
    virtual int StartReader() = 0;
    // TCP to the address and port: the reader makes the connection, so this never waits for
    // the decoder; 0 when the reader started.
    virtual int StartTcpReader(const std::string &address, int port) = 0;
    virtual void GetStatusTexts(std::string &clock, std::string &id,
                                std::string &version) const = 0;
    // The link keeps trying to reach a decoder that does not answer.
    virtual bool IsRetrying() const { return false; }

    // A device server answering on the local network, within the search's bounded wait.
    virtual std::optional<std::uint32_t> FindDeviceServer() = 0;
    // The device becomes the decoder's place and the link opens to it.
    virtual void UseDeviceServer(DiscoveryPage *page, std::uint32_t address) = 0;
};

// The decoder link behind the interface.
class LinkDecoderControl : public DecoderControl
{
public:
    explicit LinkDecoderControl(CDecoderLink &link) : m_link(link) {}

    void StopTiming() override;
    void Close() override;
    bool OpenSerial(int port) override;
    int StartReader() override;
    int StartTcpReader(const std::string &address, int port) override;
    void GetStatusTexts(std::string &clock, std::string &id, std::string &version) const override;
    bool IsRetrying() const override;
    std::optional<std::uint32_t> FindDeviceServer() override;
    void UseDeviceServer(DiscoveryPage *page, std::uint32_t address) override;

private:
    CDecoderLink &m_link;
};
