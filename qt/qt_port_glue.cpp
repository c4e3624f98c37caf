// The seam's serial port calls on the port controls (the port itself is QtSerialPort).
#include "qt/qt_controls.h"
#include "qt/qt_platform.h"
#include "qt/qt_serial.h"

namespace platform::qt {

bool QtPlatform::OpenSerialPort(ControlId port) {
    Control* k = d_->find(port);
    if (d_->gone || !k || !k->port) return false;
    return k->port->open();
}

void QtPlatform::CloseSerialPort(ControlId port) {
    Control* k = d_->find(port);
    if (k && k->port) k->port->close();
}

bool QtPlatform::SendSerialBytes(ControlId port, std::string_view bytes) {
    Control* k = d_->find(port);
    if (d_->gone || !k || !k->port) return false;
    return k->port->send(bytes);
}

}  // namespace platform::qt
