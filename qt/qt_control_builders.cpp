// Builds the main window and its controls from the window definition (ui/definition.h):
// one builder per control type, and where each widget goes, on the window or on a tab page.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qt/qt_controls.h"
#include "qt/qt_serial.h"
#include "qt/qt_style.h"
#include "qt/qt_text.h"

namespace platform::qt {

// Controls on a tab page are placed relative to the tab control's top-left corner, its
// header row included, while Qt puts them into a page below the header. The page's offset
// inside the tab control is only known once the tab control has been laid out (and it
// changes with the style), so the children are moved again whenever the page area moves.
class PageOffsetKeeper : public QObject {
public:
    // The keeper is parented to the tab control, so it is deleted with it. The filter sits on the
    // page area: that area moves or resizes when the header row gets laid out.
    PageOffsetKeeper(QTabWidget* tabs, QWidget* pageArea) : QObject(tabs), tabs_(tabs), area_(pageArea) {
        pageArea->installEventFilter(this);
    }

    // Positions the child at once from the page's current offset and remembers it for later moves.
    // Example: inTab (10,40) on a page whose corner is at (2,25) inside the tab control puts the
    // child at (8,15) on the page.
    void add(QWidget* page, QWidget* child, QPoint inTab) {
        children_.push_back({page, child, inTab});
        child->move(inTab - page->mapTo(tabs_, QPoint(0, 0)));
    }

protected:
    // Returning false lets the page area still handle its own Move and Resize events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) replace();
        return false;
    }

private:
    struct Child {
        QWidget* page;
        QWidget* widget;
        QPoint inTab;
    };

    // Recomputes each child's position from the page's current offset and moves only the children
    // whose position changed.
    void replace() {
        for (const Child& c : children_) {
            const QPoint target = c.inTab - c.page->mapTo(tabs_, QPoint(0, 0));
            if (c.widget->pos() != target) c.widget->move(target);
        }
    }

    QTabWidget* tabs_;
    QWidget* area_;
    std::vector<Child> children_;
};

namespace {

// Splits 0xRRGGBB into channels. Example: 0x336699 gives red 0x33, green 0x66 and blue 0x99; bits
// above the low 24 are ignored.
QColor Rgb(std::int32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// True if any of the control's event bindings has this kind. A control with no bindings gives
// false.
bool Bound(const ui::ControlDef& c, EventKind kind) {
    return std::any_of(c.events.begin(), c.events.end(), [kind](const ui::EventBinding& b) { return b.kind == kind; });
}

// What a builder works on: the control, its definition, and where its widget goes.
struct Site {
    PlatformState& s;
    ControlId id;
    const ui::ControlDef& c;
    const ui::Definition& def;
    QWidget* parent;
    QWidget* page;  // the tab page the control is on, or null
};

// A slot raising `kind` for the control being built.
auto Raises(const Site& b, EventKind kind) {
    // Captures a pointer to the state and the id by value, because the Site is a local of build()
    // and is gone when the slot runs.
    return [s = &b.s, id = b.id, kind] { s->raise(kind, id); };
}

// The control's adapter, made with its widget.
template <class A, class... Args>
A& Adapt(const Site& b, Args&&... args) {
    // Whatever adapter the slot held is replaced. The index is not checked, so controls must
    // already have a slot for this id.
    auto& slot = b.s.controls[static_cast<std::size_t>(b.id)];
    slot = std::make_unique<A>(std::forward<Args>(args)...);
    return static_cast<A&>(*slot);
}

// A learning row's adapter was made before its widget; other controls get theirs now.
template <class A>
A& RowAdapter(const Site& b) {
    auto& slot = b.s.controls[static_cast<std::size_t>(b.id)];
    // A deferred row's adapter already holds the row's values, so it is kept. The cast relies on
    // deferRow having picked LineEditAdapter for edit boxes and ChoiceAdapter for the other rows.
    if (!slot) slot = std::make_unique<A>(b.c);
    return static_cast<A&>(*slot);
}

// A parent that is a tab control with pages yields the page, with the page index clamped: page 5
// of 3 pages gives the last page, and -1 gives the first. Any other parent with a widget is used
// as it is. An unknown parent, or one without a widget, falls back to the main window.
QWidget* ParentWidget(PlatformState& s, const ui::ControlDef& c, QWidget** page) {
    *page = nullptr;
    ControlAdapter* parent = s.find(c.parent);
    if (auto* tab = dynamic_cast<TabAdapter*>(parent); tab && !tab->pages().empty()) {
        const auto& pages = tab->pages();
        *page = pages[static_cast<std::size_t>(std::clamp(c.page, 0, static_cast<int>(pages.size()) - 1))];
        return *page;
    }
    return parent && parent->widget() ? parent->widget() : s.window.get();
}

// On a tab page only the size is set here; the keeper turns the tab-relative x and y into a page
// position. Controls that are not tab stops keep click focus, so Tab skips them while a mouse
// click can still focus them.
void Place(const Site& b, QWidget* w) {
    if (b.page) {
        w->resize(b.c.w, b.c.h);
        // at() throws for a page without a keeper. BuildTab registers every page it makes, so the
        // tab control must be built before its children.
        b.s.keepers.at(b.s.pageKeeper.at(b.page))->add(b.page, w, QPoint(b.c.x, b.c.y));
    } else {
        w->setGeometry(b.c.x, b.c.y, b.c.w, b.c.h);
    }
    if (!b.c.visible) w->hide();
    if (!b.c.tabStop && w->focusPolicy() != Qt::NoFocus) w->setFocusPolicy(Qt::ClickFocus);
}

// The choice lists of the definition are shared by every box showing them (the rows'
// lists have hundreds of boxes each).
QStringListModel* SharedModel(PlatformState& s, int list) {
    // An index outside the definition's lists gives null. Otherwise the model is made on first
    // request and cached, so every later box showing that list gets the same model.
    const auto& lists = ui::MainWindow().itemLists;
    if (list < 0 || list >= static_cast<int>(lists.size())) return nullptr;
    if (s.sharedModels.size() < lists.size()) s.sharedModels.resize(lists.size());
    auto& model = s.sharedModels[static_cast<std::size_t>(list)];
    if (!model) {
        QStringList items;
        items.reserve(static_cast<qsizetype>(lists[static_cast<std::size_t>(list)].size()));
        for (const std::string& item : lists[static_cast<std::size_t>(list)]) items << ToQString(item);
        model = std::make_unique<QStringListModel>(items);
    }
    return model.get();
}

// One font is cached for the last pixel size asked for. A different size rebuilds it from the
// application font, and setFont stores its own copy, so boxes that already got the font keep their
// size.
const QFont& FontWithPixels(PlatformState& s, int pixels) {
    if (pixels != s.codeFontPixels) {
        s.codeFont = QApplication::font();
        s.codeFont.setPixelSize(pixels);
        s.codeFontPixels = pixels;
    }
    return s.codeFont;
}

// Makes no widget: the adapter wraps the window that buildMainWindow made, so buildMainWindow must
// run first.
void BuildWindowControl(Site& b) { Adapt<WindowAdapter>(b, b.s.window.get(), b.c.text); }

void BuildGroupBox(Site& b) {
    auto* box = new CaptionGroupBox(ToQString(b.c.text), b.parent);
    // Zero and negative colours keep the caption colour of the style.
    if (b.c.textColor >= 0 && b.c.textColor != 0) box->setCaptionColor(Rgb(b.c.textColor));
    Adapt<GroupBoxAdapter>(b, box);
    Place(b, box);
}

void BuildLabel(Site& b) {
    auto* label = new QLabel(b.parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQString(b.c.text));
    // Clicks pass through to whatever lies beneath the label.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only a colour above zero is applied, so black (0) keeps the palette's text colour.
    if (b.c.textColor > 0) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Rgb(b.c.textColor));
        label->setPalette(p);
    }
    Adapt<LabelAdapter>(b, label);
    Place(b, label);
    // A transparent label covers nothing: let its text show whole.
    if (label->sizeHint().width() > b.c.w) label->resize(label->sizeHint().width(), b.c.h);
}

void BuildLog(Site& b) {
    // The log is given the definition's byte limit and then filled with the definition's text.
    auto* log = new LogEdit(b.c.maxBytes, b.parent);
    log->setReadOnly(b.c.readOnly);
    if (!b.c.border) log->setFrameShape(QFrame::NoFrame);
    log->setGbkText(b.c.text);
    Adapt<LogAdapter>(b, log);
    Place(b, log);
}

void BuildLineEdit(Site& b) {
    auto* line = new CodeLineEdit(b.c.upperCase, b.parent);
    line->setReadOnly(b.c.readOnly);
    line->setFrame(b.c.border);
    if (b.c.centred) line->setAlignment(Qt::AlignCenter);
    if (b.c.fontPixelHeight > 0) line->setFont(FontWithPixels(b.s, b.c.fontPixelHeight));
    Place(b, line);
    // The widget is attached after placing, so the adapter's held values go to a widget that
    // already has its geometry.
    RowAdapter<LineEditAdapter>(b).attach(line);
}

void BuildEditBox(Site& b) {
    // An invisible edit box gets no widget at all; its adapter keeps the value alone.
    if (!b.c.visible) {
        Adapt<MemoryEditAdapter>(b, b.c);
    } else if (b.c.multiLine) {
        BuildLog(b);
    } else {
        BuildLineEdit(b);
    }
}

void BuildButton(Site& b) {
    auto* button = new QPushButton(ToQString(b.c.text), b.parent);
    // Keeps the button from becoming the default button while it has focus.
    button->setAutoDefault(false);
    // The button is the context object, so the connection ends when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, Raises(b, EventKind::ButtonClicked));
    Adapt<ButtonAdapter>(b, button);
    Place(b, button);
}

void BuildCheckBox(Site& b) {
    auto* check = new QCheckBox(ToQString(b.c.text), b.parent);
    // Qt emits clicked only on user activation or click(), not on setChecked, so a change made in
    // code raises no event.
    QObject::connect(check, &QCheckBox::clicked, check, Raises(b, EventKind::CheckBoxClicked));
    Adapt<CheckBoxAdapter>(b, check);
    Place(b, check);
}

void BuildComboBox(Site& b) {
    auto* combo = new ChoiceBox(b.parent);
    // The list-closed signal is connected only when the definition binds that event.
    if (Bound(b.c, EventKind::ComboListClosed))
        QObject::connect(combo, &ChoiceBox::listClosed, combo, Raises(b, EventKind::ComboListClosed));
    Place(b, combo);
    // The model is null when itemList is outside the definition's lists.
    RowAdapter<ChoiceAdapter>(b).attach(combo, SharedModel(b.s, b.c.itemList));
}

void BuildTab(Site& b) {
    auto* tabs = new QTabWidget(b.parent);
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    std::vector<QWidget*> pages;
    // Every tab control takes its page captions from the definition's one list.
    for (const std::string& caption : b.def.pageCaptions) {
        auto* pageWidget = new QWidget;
        tabs->addTab(pageWidget, ToQString(caption));
        pages.push_back(pageWidget);
    }
    if (!pages.empty()) {
        // After addTab each page sits in the tab control's page area, so the first page's parent
        // is the area the keeper watches. Each page maps to the index of this keeper.
        b.s.keepers.push_back(new PageOffsetKeeper(tabs, pages.front()->parentWidget()));
        for (QWidget* p : pages) b.s.pageKeeper[p] = b.s.keepers.size() - 1;
        // Example: a selection of 7 with 4 pages shows page 3.
        tabs->setCurrentIndex(std::clamp(b.c.selection, 0, static_cast<int>(pages.size()) - 1));
    }
    // Pages are moved into the adapter only after the keeper has been set up with them.
    Adapt<TabAdapter>(b, tabs, std::move(pages));
    Place(b, tabs);
}

void BuildProgressBar(Site& b) {
    auto* bar = new QProgressBar(b.parent);
    // Progress is a 0 to 100 percentage that starts empty.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setOrientation(Qt::Horizontal);
    Adapt<ProgressBarAdapter>(b, bar);
    Place(b, bar);
}

void BuildStatusBar(Site& b) {
    auto* bar = new QStatusBar(b.parent);
    bar->setSizeGripEnabled(false);
    auto* part = new QLabel;
    part->setTextFormat(Qt::PlainText);
    part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The status bar has one fixed-width part, and its width comes from the definition.
    part->setFixedWidth(b.def.statusPartWidth);
    part->setText(ToQString(b.c.text));
    bar->addWidget(part);
    Adapt<StatusBarAdapter>(b, bar, part);
    Place(b, bar);
}

void BuildRichEdit(Site& b) {
    auto* rich = new QTextEdit(b.parent);
    rich->setReadOnly(b.c.readOnly);
    rich->setUndoRedoEnabled(false);
    rich->setAcceptRichText(false);
    rich->setLineWrapMode(QTextEdit::WidgetWidth);
    if (!b.c.border) rich->setFrameShape(QFrame::NoFrame);
    if (!b.def.instructionsFont.empty()) {
        const QString family = ToQString(b.def.instructionsFont);
        // Machines without the face get a CJK face in its place.
        // The face first, then the window's own faces (a CJK face comes first there), so a
        // machine without it needs no search of its own.
        QFont font = QApplication::font();
        // The definition's face comes first, and the application font's own faces follow as
        // fallbacks.
        font.setFamilies(QStringList{family} + font.families());
        font.setPointSize(b.def.instructionsPointSize);
        rich->setFont(font);
    }
    // Unlike label colours, zero (black) counts here; only negative values keep the palette.
    if (b.c.backgroundColor >= 0) {
        QPalette p = rich->palette();
        p.setColor(QPalette::Base, Rgb(b.c.backgroundColor));
        rich->setPalette(p);
    }
    // The text is set as plain text, matching setAcceptRichText(false).
    rich->setPlainText(ToQString(b.c.text));
    Adapt<RichEditAdapter>(b, rich);
    Place(b, rich);
}

void BuildTimer(Site& b) {
    // Timers and ports hang off the windowless object, so they get no geometry and no Place.
    auto* timer = new QTimer(b.s.windowless.get());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, Raises(b, EventKind::TimerTick));
    Adapt<TimerAdapter>(b, timer, b.c.interval);
}

void BuildSerialPort(Site& b) {
    auto* port = new QtSerialPort(b.s.dirs, b.s.windowless.get());
    port->setPortNumber(b.c.portNumber);
    port->setBaudRate(b.c.baudRate);
    // The received byte travels as the event's third value.
    QObject::connect(port, &QtSerialPort::byteReceived, port,
                     [s = &b.s, id = b.id](int byte) { s->raise(EventKind::ByteReceived, id, byte); });
    QObject::connect(port, &QtSerialPort::lost, port, Raises(b, EventKind::PortLost));
    Adapt<PortAdapter>(b, port);
}

// The dialog needs no widget until it is shown; its adapter only holds the dialog's settings.
void BuildFileDialog(Site& b) { Adapt<DialogAdapter>(b); }

}  // namespace

void PlatformState::buildMainWindow(const ui::Definition& def) {
    // The title comes from the first control only when that control is the window; otherwise the
    // title is empty.
    const bool defined = !def.controls.empty() && def.controls.front().type == ui::ControlType::Window;
    window = std::make_unique<MainWindowWidget>();
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The client area is fixed, so the window cannot be resized.
    window->setFixedSize(def.clientWidth, def.clientHeight);
    // Closing decides itself when the application ends: after the shut-down handler.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(TitleForQt(defined ? def.controls.front().text : std::string()));
    window->setWindowIcon(AppIcon());
    // The window's close event goes to onClose.
    window->onClose = [this](QCloseEvent* e) { onClose(e); };
}

// The parent and page are resolved before the switch, so every builder works on the same Site. A
// type the switch does not list builds nothing.
void PlatformState::build(ControlId id, const ui::Definition& def) {
    // The id indexes the definition unchecked and must be a valid control index.
    const ui::ControlDef& c = def.controls[static_cast<std::size_t>(id)];
    QWidget* page = nullptr;
    QWidget* parent = ParentWidget(*this, c, &page);
    Site site{*this, id, c, def, parent, page};
    switch (c.type) {
        case ui::ControlType::Window:
            return BuildWindowControl(site);
        case ui::ControlType::GroupBox:
            return BuildGroupBox(site);
        case ui::ControlType::TransLabel:
            return BuildLabel(site);
        case ui::ControlType::EditBox:
            return BuildEditBox(site);
        case ui::ControlType::Button:
            return BuildButton(site);
        case ui::ControlType::CheckBox:
            return BuildCheckBox(site);
        case ui::ControlType::ComboBox:
            return BuildComboBox(site);
        case ui::ControlType::Tab:
            return BuildTab(site);
        case ui::ControlType::ProcessBar:
            return BuildProgressBar(site);
        case ui::ControlType::StatusBar:
            return BuildStatusBar(site);
        case ui::ControlType::RichEdit:
            return BuildRichEdit(site);
        case ui::ControlType::Timer:
            return BuildTimer(site);
        case ui::ControlType::SerialPort:
            return BuildSerialPort(site);
        case ui::ControlType::CommonDlg:
            return BuildFileDialog(site);
    }
}

// Centres the outer size from the definition. Example: a screen 1920 wide at x 0 and a window 800
// wide give x = 560. Without a primary screen the window is shown where the system puts it.
void PlatformState::centreAndShow() {
    const ui::Definition& def = ui::MainWindow();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        window->move(g.x() + (g.width() - def.windowWidth) / 2, g.y() + (g.height() - def.windowHeight) / 2);
    }
    window->show();
}

}  // namespace platform::qt
