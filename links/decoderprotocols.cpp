#include "links/decoderprotocol.h"

#include "links/hxaprotocol.h"
#include "links/t1t2protocol.h"
#include "links/t3protocol.h"
#include "links/zarnprotocol.h"

DecoderProtocol::~DecoderProtocol() = default;

std::unique_ptr<DecoderProtocol> MakeDecoderProtocol(int decoderType, ProtocolLink &link)
{
    // Each protocol adds its decoder type here, with its reader in a file of its own.
    switch (decoderType) {
    case DecoderHxa:
        return std::make_unique<HxaBusProtocol>(link);
    case DecoderZarn:
        return std::make_unique<ZarnProtocol>(link);
    case DecoderT1:
        return std::make_unique<T1Protocol>(link);
    case DecoderT2:
        return std::make_unique<T2Protocol>(link);
    case DecoderT3:
        return std::make_unique<T3Protocol>(link);
    default:
        return nullptr;
    }
}
