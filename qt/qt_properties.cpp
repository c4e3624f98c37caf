// The seam's property calls and contents (the items of a choice list, appends to an edit
// box, the status bar's text), handed to the adapter of the control's kind; and the one
// property of the whole window, staying on top.
#include <QWindow>

#include "qt/qt_controls.h"
#include "qt/qt_platform.h"

namespace platform::qt {

void PlatformState::setTopmost(bool on) {
    if (on == topmost || !window) return;
    topmost = on;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // QWidget::setWindowFlags would re-create the native window (hidden, a new one
    // each time, with a flicker); the window system only needs to be told, and the
    // widget keeps the flags for a window it creates later.
    window->overrideWindowFlags(flags);
    if (QWindow* native = window->windowHandle()) native->setFlags(flags);
}

PropertyValue QtPlatform::GetControlProperty(ControlId control, Property property) {
    ControlAdapter* k = d_->find(control);
    if (!k) return platform::IsTextProperty(property) ? PropertyValue(std::string()) : PropertyValue(0);
    if (property == Property::WindowTopmost) return d_->topmost ? 1 : 0;
    return k->get(property);
}

void QtPlatform::SetControlProperty(ControlId control, Property property, const PropertyValue& value) {
    ControlAdapter* k = d_->find(control);
    if (d_->gone || !k) return;
    if (property == Property::WindowTopmost)
        d_->setTopmost(AsInt(value) != 0);
    else
        k->set(property, value);
}

void QtPlatform::AddComboItem(ControlId combo, const std::string& text) {
    if (auto* k = d_->as<ChoiceAdapter>(combo); k && !d_->gone) k->addItem(text);
}

void QtPlatform::ClearComboItems(ControlId combo) {
    if (auto* k = d_->as<ChoiceAdapter>(combo); k && !d_->gone) k->clearItems();
}

void QtPlatform::AppendEditText(ControlId edit, const std::string& text) {
    if (ControlAdapter* k = d_->find(edit); k && !d_->gone) k->append(text);
}

void QtPlatform::SetStatusPartText(ControlId statusBar, int part, const std::string& text) {
    if (auto* k = d_->as<StatusBarAdapter>(statusBar); k && !d_->gone) k->setPartText(part, text);
}

}  // namespace platform::qt
