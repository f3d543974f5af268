#pragma once

class CDecoderLink;

// What the main window does when told to connect the decoder: in demo mode only the reader
// starts ("Error Initializing Demo Mode!" when it cannot); otherwise the serial port
// "ComPort" or, for the types other than the bus decoder with "ZARNCommType" not 0, TCP to
// "ZARN"/"IPAddress":"IPPort" is opened and the reader started; the TCP connection is made by
// the reader, so this never waits for the decoder. WM_DECODER_NOT_FOUND goes to the main
// window when the bus decoder's port or reader fails, and for the other types only when the
// reader cannot start.
void ConnectDecoder(CDecoderLink &link);
