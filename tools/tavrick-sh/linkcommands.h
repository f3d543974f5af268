#pragma once

#include <memory>

class CDecoderLink;
class Shell;

// The decoder link of the process and its commands: connecting it from the settings as the
// main window does, closing it, starting and stopping timing on the decoder side, the
// one-second poll, letting time pass while the reader works, and the crossings it handed over.
// The link closes when the object goes.
class LinkCommands
{
public:
    explicit LinkCommands(Shell &shell);
    ~LinkCommands();
    LinkCommands(const LinkCommands &) = delete;
    LinkCommands &operator=(const LinkCommands &) = delete;

    CDecoderLink &Link() { return *m_link; }

private:
    std::unique_ptr<CDecoderLink> m_link;
};
