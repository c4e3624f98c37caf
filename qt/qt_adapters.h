// One adapter per kind of control: what the seam's properties, appends and items mean for
// that kind's widget. A property a kind does not have reads as an empty text or 0 (a
// selection as -1) and is not set. The rows of the learning pages get their widget when
// their page is first shown: until then their adapter holds what the widget will show,
// applies it when the widget comes, and from then on asks the widget.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStringListModel>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "qt/qt_text.h"
#include "qt/qt_widgets.h"
#include "ui/definition.h"

class QStatusBar;
class QTabWidget;

namespace platform::qt {

class QtSerialPort;

// "[*]" in a window title is Qt's modified-marker placeholder; doubled, it is shown as is.
QString TitleForQt(const std::string& gbk);

class ControlAdapter {
public:
    ControlAdapter() = default;
    virtual ~ControlAdapter() = default;
    ControlAdapter(const ControlAdapter&) = delete;
    ControlAdapter& operator=(const ControlAdapter&) = delete;

    virtual PropertyValue get(Property property);
    virtual void set(Property property, const PropertyValue& value);
    // Appends to the text of an edit box; other kinds ignore it.
    virtual void append(std::string_view) {}
    // The window is closing: what runs on its own stops.
    virtual void windowGone() {}

    // Null for controls without a window, and for a row not built yet.
    QWidget* widget() const { return widget_; }

protected:
    // What the three text properties (title, edit text, caption) stand for.
    virtual std::string text() { return {}; }
    virtual void setText(const std::string&) {}
    // The control's widget from now on; a control disabled before it came stays disabled.
    void adopt(QWidget* widget);

private:
    QWidget* widget_ = nullptr;
    bool disabled_ = false;
};

class WindowAdapter final : public ControlAdapter {
public:
    WindowAdapter(QWidget* window, std::string title);

protected:
    std::string text() override { return title_; }
    void setText(const std::string& value) override;

private:
    QWidget* window_;
    std::string title_;  // as set: the window shows "[*]" doubled
};

// The kinds whose text is the one string their widget shows.
template <class W, QString (W::*Get)() const, void (W::*Set)(const QString&)>
class ShownTextAdapter : public ControlAdapter {
public:
    explicit ShownTextAdapter(W* w) : w_(w) { adopt(w); }

protected:
    std::string text() override { return FromQString((w_->*Get)()); }
    void setText(const std::string& value) override { (w_->*Set)(ToQString(value)); }
    W* w_;
};

using GroupBoxAdapter = ShownTextAdapter<QGroupBox, &QGroupBox::title, &QGroupBox::setTitle>;
using LabelAdapter = ShownTextAdapter<QLabel, &QLabel::text, &QLabel::setText>;
using ButtonAdapter = ShownTextAdapter<QAbstractButton, &QAbstractButton::text, &QAbstractButton::setText>;
using RichEditAdapter = ShownTextAdapter<QTextEdit, &QTextEdit::toPlainText, &QTextEdit::setPlainText>;

class CheckBoxAdapter final : public ButtonAdapter {
public:
    using ButtonAdapter::ButtonAdapter;
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;
};

// A one-line edit box; a learning row's code box until its widget is built, too.
class LineEditAdapter final : public ControlAdapter {
public:
    explicit LineEditAdapter(const ui::ControlDef& def);
    void attach(CodeLineEdit* line);
    void append(std::string_view text) override;

protected:
    std::string text() override;
    void setText(const std::string& value) override;

private:
    // What the widget keeps of a text it is given.
    std::string kept(std::string_view value) const;

    std::size_t maxBytes_;
    CodeLineEdit* line_ = nullptr;
    std::string text_;  // while there is no widget
};

class LogAdapter final : public ControlAdapter {
public:
    explicit LogAdapter(LogEdit* log) : log_(log) { adopt(log); }
    void append(std::string_view text) override { log_->appendGbk(text); }

protected:
    std::string text() override { return log_->gbkText(); }
    void setText(const std::string& value) override { log_->setGbkText(value); }

private:
    LogEdit* log_;
};

// An edit box that is never shown: its text lives here.
class MemoryEditAdapter final : public ControlAdapter {
public:
    explicit MemoryEditAdapter(const ui::ControlDef& def);
    void append(std::string_view text) override;

protected:
    std::string text() override { return text_; }
    void setText(const std::string& value) override;

private:
    std::size_t maxBytes_;
    std::string text_;
};

// A choice list; a learning row's list until its widget is built, too. The list shows its
// definition's items from a model shared by every box showing them, and gets a model of its
// own once its items change.
class ChoiceAdapter final : public ControlAdapter {
public:
    explicit ChoiceAdapter(const ui::ControlDef& def);
    // shared: the definition's items, or null when it lists none.
    void attach(ChoiceBox* combo, QStringListModel* shared);
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;
    void addItem(const std::string& text);
    void clearItems();

private:
    int count() const;
    int current() const;
    std::string item(int index) const;
    // The items while there is no widget.
    const std::vector<std::string>* items() const;
    QStringListModel* ownModel();

    int itemList_;
    ChoiceBox* combo_ = nullptr;
    std::unique_ptr<QStringListModel> own_;
    // While there is no widget:
    int selection_ = -1;
    std::optional<std::vector<std::string>> ownItems_;  // once the items changed
};

class TabAdapter final : public ControlAdapter {
public:
    TabAdapter(QTabWidget* tabs, std::vector<QWidget*> pages);
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;
    const std::vector<QWidget*>& pages() const { return pages_; }

private:
    QTabWidget* tabs_;
    std::vector<QWidget*> pages_;
};

class ProgressBarAdapter final : public ControlAdapter {
public:
    explicit ProgressBarAdapter(QProgressBar* bar) : bar_(bar) { adopt(bar); }
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;

private:
    QProgressBar* bar_;
};

// The status bar has one part; its text is the control's text.
class StatusBarAdapter final : public ControlAdapter {
public:
    StatusBarAdapter(QStatusBar* bar, QLabel* part);
    void setPartText(int part, const std::string& text);

protected:
    std::string text() override { return FromQString(part_->text()); }
    void setText(const std::string& value) override { part_->setText(ToQString(value)); }

private:
    QLabel* part_;
};

class TimerAdapter final : public ControlAdapter {
public:
    TimerAdapter(QTimer* timer, int interval);
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;
    void windowGone() override { timer_->stop(); }
    QTimer* timer() const { return timer_; }

private:
    void setInterval(int ms);
    QTimer* timer_;
    int interval_ = 0;
};

class PortAdapter final : public ControlAdapter {
public:
    explicit PortAdapter(QtSerialPort* port) : port_(port) {}
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;
    void windowGone() override;
    QtSerialPort* port() const { return port_; }

private:
    QtSerialPort* port_;
};

// The file dialog's settings, and the file last chosen (its text, too).
class DialogAdapter final : public ControlAdapter {
public:
    PropertyValue get(Property property) override;
    void set(Property property, const PropertyValue& value) override;
    bool saves() const { return kind_ == 1; }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    const std::string& defaultExtension() const { return defaultExtension_; }

protected:
    std::string text() override { return fileName_; }

private:
    int kind_ = 0;
    std::string fileName_;
    std::string defaultExtension_;
};

}  // namespace platform::qt
