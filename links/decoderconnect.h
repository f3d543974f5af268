#pragma once

#include <string>

class CDecoderLink;

// Where the decoder is: the serial port "ComPort", or with "ZARNCommType" not 0 the TCP address
// "ZARN"/"IPAddress":"IPPort". The caller reads them from the options.
struct DecoderEndpoint
{
    int comPort = 1;
    bool tcp = false;
    std::string address;
    int port = 0;
};

// What the main window does when told to connect the decoder: in demo mode only the reader
// starts ("Error Initializing Demo Mode!" when it cannot); otherwise the endpoint's serial port
// or, for the types other than the bus decoder with a TCP endpoint, its address is opened and
// the reader started; the TCP connection is made by the reader, so this never waits for the
// decoder. WM_DECODER_NOT_FOUND goes to the session when the bus decoder's port or reader
// fails, and for the other types only when the reader cannot start.
void ConnectDecoder(CDecoderLink &link, const DecoderEndpoint &endpoint);
