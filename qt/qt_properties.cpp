// The properties of the controls (read and set by name) and their contents: the items of
// a choice list, appends to an edit box, the status bar's text. A row not yet built is read
// and written in its plain data, as its widget would show it.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>

#include "qt/qt_controls.h"
#include "qt/qt_platform.h"
#include "qt/qt_serial.h"
#include "qt/qt_text.h"

namespace platform::qt {

QString TitleForQt(const std::string& gbk) {
    QString title = ToQString(gbk);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

// A list about to change its items gets its own copy first: the items of the rows'
// shared lists never change.
QStringListModel* PlatformState::ownModel(Control& k) {
    if (!k.ownModel) {
        const int current = k.combo->currentIndex();
        auto* shared = qobject_cast<QStringListModel*>(k.combo->model());
        ownModels.push_back(std::make_unique<QStringListModel>(shared ? shared->stringList() : QStringList()));
        k.ownModel = ownModels.back().get();
        k.combo->setModel(k.ownModel);
        k.combo->setCurrentIndex(current);
    }
    return k.ownModel;
}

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

std::string PlatformState::text(Control& k) {
    switch (k.kind) {
        case Kind::Window:
            return title;
        case Kind::GroupBox:
            return FromQString(k.group->title());
        case Kind::Label:
            return FromQString(k.label->text());
        case Kind::LineEdit:
            return k.line ? FromQString(k.line->text()) : k.memoryText;
        case Kind::Log:
            return k.log->gbkText();
        case Kind::MemoryEdit:
            return k.memoryText;
        case Kind::Button:
            return FromQString(k.button->text());
        case Kind::CheckBox:
            return FromQString(k.check->text());
        case Kind::Combo:
            return comboText(k);
        case Kind::Status:
            return FromQString(k.statusPart->text());
        case Kind::RichEdit:
            return FromQString(k.rich->toPlainText());
        case Kind::Dialog:
            return k.fileName;
        default:
            return {};
    }
}

std::string PlatformState::comboText(Control& k) {
    if (!k.combo) {
        const auto* items = deferredItems(k);
        return k.selection < 0 || !items ? std::string() : (*items)[static_cast<std::size_t>(k.selection)];
    }
    const int index = k.combo->currentIndex();
    return index < 0 ? std::string() : FromQString(k.combo->itemText(index));
}

void PlatformState::setText(Control& k, const std::string& value) {
    switch (k.kind) {
        case Kind::Window:
            title = value;
            window->setWindowTitle(TitleForQt(title));
            break;
        case Kind::GroupBox:
            k.group->setTitle(ToQString(value));
            break;
        case Kind::Label:
            k.label->setText(ToQString(value));
            break;
        case Kind::LineEdit:
            if (!k.line) {
                setDeferredLine(k, value);
                break;
            }
            k.line->setText(ToQString(platform::rules::FitAppend(0, value, k.def->maxBytes)));
            k.line->setCursorPosition(0);
            break;
        case Kind::Log:
            k.log->setGbkText(value);
            break;
        case Kind::MemoryEdit:
            k.memoryText = std::string(platform::rules::FitAppend(0, value, k.def->maxBytes));
            break;
        case Kind::Button:
            k.button->setText(ToQString(value));
            break;
        case Kind::CheckBox:
            k.check->setText(ToQString(value));
            break;
        case Kind::Status:
            k.statusPart->setText(ToQString(value));
            break;
        case Kind::RichEdit:
            k.rich->setPlainText(ToQString(value));
            break;
        default:
            break;
    }
}

PropertyValue QtPlatform::GetControlProperty(ControlId control, Property property) {
    Control* k = d_->find(control);
    if (!k || k->kind == Kind::None)
        return platform::IsTextProperty(property) ? PropertyValue(std::string()) : PropertyValue(0);
    switch (property) {
        case Property::WindowTitle:
        case Property::EditText:
        case Property::ButtonCaption:
            return d_->text(*k);
        case Property::WindowTopmost:
            return d_->topmost ? 1 : 0;
        case Property::Disabled:
            return k->disabled ? 1 : 0;
        case Property::CheckBoxChecked:
            return k->check && k->check->isChecked() ? 1 : 0;
        case Property::ComboSelection:
            if (k->combo) return k->combo->currentIndex();
            return k->kind == Kind::Combo ? k->selection : -1;
        case Property::ComboText:
            return k->kind == Kind::Combo ? d_->comboText(*k) : std::string();
        case Property::TimerInterval:
            return k->interval;
        case Property::TabCurrentPage:
            return k->tabs ? k->tabs->currentIndex() : 0;
        case Property::ProgressPosition:
            return k->progress ? k->progress->value() : 0;
        case Property::DialogKind:
            return k->dialogKind;
        case Property::DialogFileName:
            return k->fileName;
        case Property::DialogDefaultExtension:
            return k->defaultExtension;
        case Property::PortNumber:
            return k->port ? k->port->portNumber() : 0;
        case Property::PortBaudRate:
            return k->port ? k->port->baudRate() : 0;
        case Property::PortDataBits:
            return k->port ? k->port->dataBits() : 0;
        case Property::PortStopBits:
            return k->port ? k->port->stopBits() : 0;
        case Property::PortParityCheck:
            return k->port && k->port->parityCheck() ? 1 : 0;
    }
    return 0;
}

void QtPlatform::SetControlProperty(ControlId control, Property property, const PropertyValue& value) {
    Control* k = d_->find(control);
    if (d_->gone || !k || k->kind == Kind::None) return;
    switch (property) {
        case Property::WindowTitle:
        case Property::EditText:
        case Property::ButtonCaption:
            d_->setText(*k, AsText(value));
            break;
        case Property::WindowTopmost:
            d_->setTopmost(AsInt(value) != 0);
            break;
        case Property::Disabled:
            k->disabled = AsInt(value) != 0;
            if (k->widget) k->widget->setEnabled(!k->disabled);
            break;
        case Property::CheckBoxChecked:
            if (k->check) k->check->setChecked(AsInt(value) != 0);
            break;
        case Property::ComboSelection:
            if (k->combo)
                k->combo->setCurrentIndex(platform::rules::ClampSelection(AsInt(value), k->combo->count()));
            else if (k->kind == Kind::Combo)
                k->selection = platform::rules::ClampSelection(AsInt(value), d_->deferredCount(*k));
            break;
        case Property::ComboText:
            break;  // read only
        case Property::TimerInterval:
            if (k->timer) d_->setInterval(*k, AsInt(value));
            break;
        case Property::TabCurrentPage:
            if (k->tabs) {
                const int page = AsInt(value);
                if (page >= 0 && page < k->tabs->count()) k->tabs->setCurrentIndex(page);
            }
            break;
        case Property::ProgressPosition:
            if (k->progress) SetBarValueLater(k->progress, std::clamp(AsInt(value), 0, 100));
            break;
        case Property::DialogKind:
            k->dialogKind = AsInt(value);
            break;
        case Property::DialogFileName:
            k->fileName = AsText(value);
            break;
        case Property::DialogDefaultExtension:
            k->defaultExtension = AsText(value);
            break;
        case Property::PortNumber:
            if (k->port) k->port->setPortNumber(AsInt(value));
            break;
        case Property::PortBaudRate:
            if (k->port) k->port->setBaudRate(AsInt(value));
            break;
        case Property::PortDataBits:
        case Property::PortStopBits:
        case Property::PortParityCheck:
            break;  // fixed by the port
    }
}

void QtPlatform::AddComboItem(ControlId combo, const std::string& text) {
    Control* k = d_->find(combo);
    if (d_->gone || !k || k->kind != Kind::Combo) return;
    if (!k->combo) {
        if (!k->hasOwnItems) {
            const auto* items = d_->deferredItems(*k);
            if (items) k->ownItems = *items;
            k->hasOwnItems = true;
        }
        k->ownItems.push_back(text);
        return;
    }
    QStringListModel* model = d_->ownModel(*k);
    const int before = k->combo->currentIndex();
    const int row = model->rowCount();
    model->insertRows(row, 1);
    model->setData(model->index(row), ToQString(text));
    // Qt selects the first item put into an empty list; adding an item selects nothing here.
    if (k->combo->currentIndex() != before) k->combo->setCurrentIndex(before);
}

void QtPlatform::ClearComboItems(ControlId combo) {
    Control* k = d_->find(combo);
    if (d_->gone || !k || k->kind != Kind::Combo) return;
    if (!k->combo) {
        k->ownItems.clear();
        k->hasOwnItems = true;
        k->selection = -1;
        return;
    }
    d_->ownModel(*k)->setStringList({});
    k->combo->setCurrentIndex(-1);
}

void QtPlatform::AppendEditText(ControlId edit, const std::string& text) {
    Control* k = d_->find(edit);
    if (d_->gone || !k) return;
    switch (k->kind) {
        case Kind::Log:
            k->log->appendGbk(text);
            break;
        case Kind::MemoryEdit:
            k->memoryText += platform::rules::FitAppend(k->memoryText.size(), text, k->def->maxBytes);
            break;
        case Kind::LineEdit: {
            if (!k->line) {
                d_->setDeferredLine(*k, k->memoryText + text);
                break;
            }
            const std::string current = FromQString(k->line->text());
            k->line->setText(k->line->text() +
                             ToQString(platform::rules::FitAppend(current.size(), text, k->def->maxBytes)));
            k->line->end(false);
            break;
        }
        default:
            break;
    }
}

void QtPlatform::SetStatusPartText(ControlId statusBar, int part, const std::string& text) {
    Control* k = d_->find(statusBar);
    if (d_->gone || !k || k->kind != Kind::Status || part != 0) return;
    k->statusPart->setText(ToQString(text));
}

}  // namespace platform::qt
