// What each kind of control makes of the seam's properties, appends and items.
#include "qt/qt_adapters.h"

#include <QCheckBox>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <utility>

#include "qt/qt_serial.h"

namespace platform::qt {

namespace {

// QLineEdit keeps at most this many UTF-16 units of a text it is given.
constexpr int kLineEditMaxLength = 32767;

}  // namespace

// Each "[*]" is doubled before Qt sees the title: "Log[*]" becomes "Log[*][*]".
QString TitleForQt(const std::string& gbk) {
    QString title = ToQString(gbk);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

// Text properties go through the kind's text(). Disabled reads the adapter's own flag, so it
// answers before any widget exists. A property the kind lacks reads -1 for a selection, an empty
// string for a text property, and 0 otherwise.
PropertyValue ControlAdapter::get(Property property) {
    switch (property) {
        case Property::WindowTitle:
        case Property::EditText:
        case Property::ButtonCaption:
            return text();
        case Property::Disabled:
            return disabled_ ? 1 : 0;
        case Property::ComboSelection:
            return -1;
        default:
            return platform::IsTextProperty(property) ? PropertyValue(std::string()) : PropertyValue(0);
    }
}

// Only the three text properties and Disabled are handled here; anything else is dropped. A
// disabled state set before the widget exists stays in disabled_ until adopt pushes it.
void ControlAdapter::set(Property property, const PropertyValue& value) {
    switch (property) {
        case Property::WindowTitle:
        case Property::EditText:
        case Property::ButtonCaption:
            setText(AsText(value));
            break;
        case Property::Disabled:
            disabled_ = AsInt(value) != 0;
            if (widget_) widget_->setEnabled(!disabled_);
            break;
        default:
            break;
    }
}

void ControlAdapter::adopt(QWidget* widget) {
    widget_ = widget;
    if (disabled_) widget_->setEnabled(false);
}

WindowAdapter::WindowAdapter(QWidget* window, std::string title) : window_(window), title_(std::move(title)) {
    adopt(window);
}

// title_ keeps the raw text, so reading WindowTitle returns exactly what was set, not the doubled
// form.
void WindowAdapter::setText(const std::string& value) {
    title_ = value;
    window_->setWindowTitle(TitleForQt(title_));
}

PropertyValue CheckBoxAdapter::get(Property property) {
    if (property == Property::CheckBoxChecked) return w_->isChecked() ? 1 : 0;
    return ButtonAdapter::get(property);
}

void CheckBoxAdapter::set(Property property, const PropertyValue& value) {
    if (property == Property::CheckBoxChecked)
        w_->setChecked(AsInt(value) != 0);
    else
        ButtonAdapter::set(property, value);
}

// The definition's text is cut at once, as the widget would cut it, so reads before attach match
// reads after it.
LineEditAdapter::LineEditAdapter(const ui::ControlDef& def) : maxBytes_(def.maxBytes), text_(kept(def.text)) {}

// The text is first cut to maxBytes_ from an empty start, then to QLineEdit's limit. A text of at
// most kLineEditMaxLength bytes skips the conversion and is kept whole, as FitAppend left it.
std::string LineEditAdapter::kept(std::string_view value) const {
    const std::string_view fit = platform::rules::FitAppend(0, value, maxBytes_);
    if (fit.size() > static_cast<std::size_t>(kLineEditMaxLength))
        return FromQString(ToQString(fit).left(kLineEditMaxLength));
    return std::string(fit);
}

// The held text goes to the widget with the cursor at its start; from here on text() asks the
// widget.
void LineEditAdapter::attach(CodeLineEdit* line) {
    line_ = line;
    adopt(line);
    line_->setText(ToQString(text_));
    line_->setCursorPosition(0);
    // Swapping with an empty string releases the held buffer, which clear() might keep.
    std::string().swap(text_);
}

std::string LineEditAdapter::text() { return line_ ? FromQString(line_->text()) : text_; }

// With a widget, the text is only cut to maxBytes_ before the widget takes it; without one, it is
// stored as kept() cuts it.
void LineEditAdapter::setText(const std::string& value) {
    if (!line_) {
        text_ = kept(value);
        return;
    }
    line_->setText(ToQString(platform::rules::FitAppend(0, value, maxBytes_)));
    line_->setCursorPosition(0);
}

// Without a widget, the whole joined text is cut again by kept(). With one, only the addition is
// cut, given the current byte length so the total can stay within maxBytes_. The cursor then goes
// to the end without selecting.
void LineEditAdapter::append(std::string_view text) {
    if (!line_) {
        text_ = kept(text_ + std::string(text));
        return;
    }
    const std::string current = FromQString(line_->text());
    line_->setText(line_->text() + ToQString(platform::rules::FitAppend(current.size(), text, maxBytes_)));
    line_->end(false);
}

// This box is never shown, so only maxBytes_ limits its text.
MemoryEditAdapter::MemoryEditAdapter(const ui::ControlDef& def)
    : maxBytes_(def.maxBytes), text_(platform::rules::FitAppend(0, def.text, def.maxBytes)) {}

void MemoryEditAdapter::setText(const std::string& value) {
    text_ = std::string(platform::rules::FitAppend(0, value, maxBytes_));
}

// The current byte length goes to FitAppend, so only what still fits is added.
void MemoryEditAdapter::append(std::string_view text) {
    text_ += platform::rules::FitAppend(text_.size(), text, maxBytes_);
}

// No widget exists yet, so the initial selection is clamped against the definition's items as
// items() finds them.
ChoiceAdapter::ChoiceAdapter(const ui::ControlDef& def) : itemList_(def.itemList) {
    selection_ = platform::rules::ClampSelection(def.selection, count());
}

// Items changed before the widget came get an own model built from them, and the held copy is
// dropped. With no change and no shared list, the combo gets an empty own model; otherwise it gets
// the shared one. The selection is set after the model so that it indexes the right items.
void ChoiceAdapter::attach(ChoiceBox* combo, QStringListModel* shared) {
    combo_ = combo;
    adopt(combo);
    if (ownItems_) {
        QStringList items;
        items.reserve(static_cast<qsizetype>(ownItems_->size()));
        for (const std::string& item : *ownItems_) items << ToQString(item);
        own_ = std::make_unique<QStringListModel>(items);
        ownItems_.reset();
    } else if (!shared) {
        own_ = std::make_unique<QStringListModel>();
    }
    combo_->setModel(own_ ? own_.get() : shared);
    combo_->setCurrentIndex(selection_);
}

// An itemList_ outside MainWindow's item lists means no items, so count() gives 0.
const std::vector<std::string>* ChoiceAdapter::items() const {
    if (ownItems_) return &*ownItems_;
    const auto& lists = ui::MainWindow().itemLists;
    if (itemList_ < 0 || itemList_ >= static_cast<int>(lists.size())) return nullptr;
    return &lists[static_cast<std::size_t>(itemList_)];
}

// Once attached, the widget is the only source; ownItems_ and selection_ are no longer updated.
int ChoiceAdapter::count() const {
    if (combo_) return combo_->count();
    const auto* listed = items();
    return listed ? static_cast<int>(listed->size()) : 0;
}

int ChoiceAdapter::current() const { return combo_ ? combo_->currentIndex() : selection_; }

// An index of -1 (nothing selected) or one past the end gives an empty text, which is what
// ComboText then reads.
std::string ChoiceAdapter::item(int index) const {
    if (index < 0 || index >= count()) return {};
    if (combo_) return FromQString(combo_->itemText(index));
    return (*items())[static_cast<std::size_t>(index)];
}

PropertyValue ChoiceAdapter::get(Property property) {
    switch (property) {
        case Property::ComboSelection:
            return current();
        case Property::ComboText:
            return item(current());
        default:
            return ControlAdapter::get(property);
    }
}

// The index is clamped by ClampSelection to the current count before it goes to the widget or to
// selection_.
void ChoiceAdapter::set(Property property, const PropertyValue& value) {
    if (property != Property::ComboSelection) return ControlAdapter::set(property, value);
    const int index = platform::rules::ClampSelection(AsInt(value), count());
    if (combo_)
        combo_->setCurrentIndex(index);
    else
        selection_ = index;
}

// A list about to change its items gets its own copy first: the items of the shared
// lists never change.
QStringListModel* ChoiceAdapter::ownModel() {
    // The first change copies the shared list into an own model. setModel may move the current
    // index, so the index is saved first and put back.
    if (!own_) {
        const int index = combo_->currentIndex();
        auto* shared = qobject_cast<QStringListModel*>(combo_->model());
        own_ = std::make_unique<QStringListModel>(shared ? shared->stringList() : QStringList());
        combo_->setModel(own_.get());
        combo_->setCurrentIndex(index);
    }
    return own_.get();
}

// Before the widget exists, the definition's items are copied once into ownItems_ and the new item
// is appended. With a widget, the row goes to the end of an own model, so shared lists stay
// unchanged.
void ChoiceAdapter::addItem(const std::string& text) {
    if (!combo_) {
        if (!ownItems_) {
            const auto* listed = items();
            ownItems_ = listed ? *listed : std::vector<std::string>();
        }
        ownItems_->push_back(text);
        return;
    }
    QStringListModel* model = ownModel();
    const int before = combo_->currentIndex();
    const int row = model->rowCount();
    model->insertRows(row, 1);
    model->setData(model->index(row), ToQString(text));
    // Qt selects the first item put into an empty list; adding an item selects nothing here.
    if (combo_->currentIndex() != before) combo_->setCurrentIndex(before);
}

// Either way the list ends empty with nothing selected; with a widget, only an own model is
// emptied, never a shared one.
void ChoiceAdapter::clearItems() {
    if (!combo_) {
        ownItems_.emplace();
        selection_ = -1;
        return;
    }
    ownModel()->setStringList({});
    combo_->setCurrentIndex(-1);
}

TabAdapter::TabAdapter(QTabWidget* tabs, std::vector<QWidget*> pages) : tabs_(tabs), pages_(std::move(pages)) {
    adopt(tabs);
}

PropertyValue TabAdapter::get(Property property) {
    if (property == Property::TabCurrentPage) return tabs_->currentIndex();
    return ControlAdapter::get(property);
}

// A page outside the tabs is ignored: page 3 with three tabs (0 to 2) leaves the current page.
void TabAdapter::set(Property property, const PropertyValue& value) {
    if (property != Property::TabCurrentPage) return ControlAdapter::set(property, value);
    const int page = AsInt(value);
    if (page >= 0 && page < tabs_->count()) tabs_->setCurrentIndex(page);
}

PropertyValue ProgressBarAdapter::get(Property property) {
    if (property == Property::ProgressPosition) return bar_->value();
    return ControlAdapter::get(property);
}

// Positions are clamped to 0..100 first, so 130 is set as 100 and -5 as 0.
void ProgressBarAdapter::set(Property property, const PropertyValue& value) {
    if (property == Property::ProgressPosition)
        SetBarValueLater(bar_, std::clamp(AsInt(value), 0, 100));
    else
        ControlAdapter::set(property, value);
}

StatusBarAdapter::StatusBarAdapter(QStatusBar* bar, QLabel* part) : part_(part) { adopt(bar); }

void StatusBarAdapter::setPartText(int part, const std::string& text) {
    if (part == 0) setText(text);
}

// interval_ starts at 0, so a positive interval starts the timer and 0 leaves it stopped.
TimerAdapter::TimerAdapter(QTimer* timer, int interval) : timer_(timer) { setInterval(interval); }

// The period it already has changes nothing (a running timer keeps its phase); another
// positive period starts it anew from now; 0 stops it.
void TimerAdapter::setInterval(int ms) {
    // A negative period counts as 0, so -50 stops a running timer.
    ms = std::max(ms, 0);
    if (ms == interval_) return;
    interval_ = ms;
    if (ms == 0)
        timer_->stop();
    else
        timer_->start(ms);
}

PropertyValue TimerAdapter::get(Property property) {
    if (property == Property::TimerInterval) return interval_;
    return ControlAdapter::get(property);
}

void TimerAdapter::set(Property property, const PropertyValue& value) {
    if (property == Property::TimerInterval)
        setInterval(AsInt(value));
    else
        ControlAdapter::set(property, value);
}

PropertyValue PortAdapter::get(Property property) {
    switch (property) {
        case Property::PortNumber:
            return port_->portNumber();
        case Property::PortBaudRate:
            return port_->baudRate();
        case Property::PortDataBits:
            return port_->dataBits();
        case Property::PortStopBits:
            return port_->stopBits();
        case Property::PortParityCheck:
            return port_->parityCheck() ? 1 : 0;
        default:
            return ControlAdapter::get(property);
    }
}

// Data bits, stop bits and parity are fixed by the port.
void PortAdapter::set(Property property, const PropertyValue& value) {
    switch (property) {
        case Property::PortNumber:
            port_->setPortNumber(AsInt(value));
            break;
        case Property::PortBaudRate:
            port_->setBaudRate(AsInt(value));
            break;
        default:
            ControlAdapter::set(property, value);
    }
}

// Only an open port is closed, so a window closing with the port already shut does nothing here.
void PortAdapter::windowGone() {
    if (port_->isOpen()) port_->close();
}

PropertyValue DialogAdapter::get(Property property) {
    switch (property) {
        case Property::DialogKind:
            return kind_;
        case Property::DialogFileName:
            return fileName_;
        case Property::DialogDefaultExtension:
            return defaultExtension_;
        default:
            return ControlAdapter::get(property);
    }
}

void DialogAdapter::set(Property property, const PropertyValue& value) {
    switch (property) {
        case Property::DialogKind:
            kind_ = AsInt(value);
            break;
        case Property::DialogFileName:
            fileName_ = AsText(value);
            break;
        case Property::DialogDefaultExtension:
            defaultExtension_ = AsText(value);
            break;
        default:
            ControlAdapter::set(property, value);
    }
}

}  // namespace platform::qt
