// The seam's serial port calls on the port controls (the port itself is QtSerialPort).
#include "qt/qt_controls.h"
#include "qt/qt_platform.h"
#include "qt/qt_serial.h"

namespace platform::qt {

bool QtPlatform::OpenSerialPort(ControlId port) {
    auto* k = d_->as<PortAdapter>(port);
    return !d_->gone && k && k->port()->open();
}

void QtPlatform::CloseSerialPort(ControlId port) {
    if (auto* k = d_->as<PortAdapter>(port)) k->port()->close();
}

bool QtPlatform::SendSerialBytes(ControlId port, std::string_view bytes) {
    auto* k = d_->as<PortAdapter>(port);
    return !d_->gone && k && k->port()->send(bytes);
}

}  // namespace platform::qt
