#include "links/decoderprotocol.h"

DecoderProtocol::~DecoderProtocol() = default;

std::unique_ptr<DecoderProtocol> MakeDecoderProtocol(int, CDecoderLink &)
{
    // Each protocol adds its decoder type here, with its reader in a file of its own.
    return nullptr;
}
