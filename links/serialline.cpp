/*
 * Wraps a SerialDevice as a COM port that its owner polls. Open finds the device path from the
 * port number and turns the outcome into 1 or 0; the transfers then report failures to the debug
 * output and return plain counts or flags. The port is held from a successful Open until Close or
 * the destructor.
 */
#include "links/serialline.h"

#include "engine/settingsstore.h"
#include "platform/debugoutput.h"
#include "platform/messagebox.h"
#include "platform/serialportpath.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int kMillisecondsPerByte = 200;
const char *const kFatalCaption = "Serial Port";

void ReportError(const char *what, int error)
{
    OutputDebugText(std::string(what) + std::strerror(error) + "\n");
}

} // namespace

CSerialLine::CSerialLine() = default;

CSerialLine::~CSerialLine()
{
    if (m_device.IsOpen()) {
        m_device.Purge();
        m_device.Close();
    }
}

std::string CSerialLine::DevicePath(int port)
{
    // A path stored for port 3 is looked up under the name "COM3".
    const std::string overridePath = ReadSettingString(
        kSettingsRoot, "SerialPorts", "COM" + std::to_string(port), std::string());
    return SerialPortPath(port, overridePath);
}

int CSerialLine::Open(int port, int baud)
{
    int error = 0;
    switch (m_device.Open(DevicePath(port), baud, &error)) {
    case SerialDevice::Opened:
        return 1;
    // A port that cannot be opened is only logged; one that opens but refuses its settings brings
    // up a message box. The caller gets 0 either way.
    case SerialDevice::OpenFailed:
        ReportError("Com Port Open Error\n", error);
        return 0;
    case SerialDevice::GetAttributesFailed:
        ShowMessageBox("Fatal Error.\nUnable to GetCommState", kFatalCaption, MB_OK,
                       MB_ICONWARNING);
        return 0;
    case SerialDevice::SetAttributesFailed:
        ShowMessageBox("Fatal Error.\nUnable to SetCommState", kFatalCaption, MB_OK,
                       MB_ICONWARNING);
        return 0;
    }
    return 0;
}

int CSerialLine::Write(const void *data, int length)
{
    if (!m_device.IsOpen())
        return 0;
    // With a port held, an empty write counts as done.
    if (length <= 0)
        return 1;
    // The time limit grows with the data: 10 bytes may take up to 2000 ms.
    const int error = m_device.Write(data, static_cast<std::size_t>(length),
                                     length * kMillisecondsPerByte);
    if (error != 0)
        ReportError("Com Port Read Error\n", error);
    return 1;
}

int CSerialLine::WriteAvailable(const char *data, int length)
{
    if (length <= 0)
        return 0;
    int error = 0;
    const int put = m_device.WriteAvailable(data, static_cast<std::size_t>(length), &error);
    if (put < 0)
        ReportError("Com Port Write Error\n", error);
    return put;
}

int CSerialLine::Read(char *buffer, int single)
{
    // All or nothing: when two bytes are wanted and one waits, the result is 0 and that byte stays
    // for a later poll.
    const int wanted = single ? 1 : 2;
    int error = 0;
    const int waiting = m_device.BytesWaiting(&error);
    if (waiting < wanted)
        return 0;
    if (m_device.Read(buffer, static_cast<std::size_t>(wanted), &error) != wanted) {
        ReportError("Com Port Read Error\n", error);
        return 0;
    }
    return wanted;
}

int CSerialLine::IsAlive()
{
    if (!m_device.IsOpen())
        return 0;
    switch (m_device.QuerySettings()) {
    case 0:
        return 1;
    // What a tty answers once its device was unplugged or its far end hung up.
    case EIO:
    case ENXIO:
    case ENODEV:
        return 0;
    // Any other error still counts as alive, so only the three codes above make an owner take the
    // device for gone.
    default:
        return 1;
    }
}

int CSerialLine::Close()
{
    if (!m_device.IsOpen())
        return 0;
    return m_device.Close() == 0 ? 1 : 0;
}
