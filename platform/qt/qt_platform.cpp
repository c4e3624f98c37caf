/*
 * Implements the Platform interface on Qt: start() makes one Control record per entry of the
 * window definition, indexed by ControlId, and builds a widget, timer or serial port for it; every
 * property call finds the record and dispatches on its kind. Rows of the learning pages wait as
 * plain data (text, selection, items) until their page is first shown or widget() asks, and
 * materialize then moves that state into the new widget. Signals become events through raise,
 * which catches handler failures. Once the window closes, gone makes raise drop events and most
 * calls return at once.
 */
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/qt/qt_serial.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_widgets.h"
#include "ui/definition.h"

using platform::AsInt;
using platform::AsText;
using platform::ControlId;
using platform::Event;
using platform::EventKind;
using platform::Property;
using platform::PropertyValue;
namespace platform::qt {

namespace {

// Which Qt object a Control record drives. None is the state of a record before build;
// GetControlProperty answers empty text or 0 for it and SetControlProperty ignores it.
enum class Kind {
    None,
    Window,
    GroupBox,
    Label,
    LineEdit,
    Log,
    MemoryEdit,  // an edit box that is never shown: its text lives here
    Button,
    CheckBox,
    Combo,
    Tab,
    Progress,
    Status,
    RichEdit,
    Timer,
    Port,
    Dialog,
};

// One record per definition entry. Only the pointers that fit its kind are set, and widget is the
// one that is placed: it stays null for timers, ports, dialogs and memory edits, and for a row
// until that row is built.
struct Control {
    const ui::ControlDef* def = nullptr;
    Kind kind = Kind::None;
    QWidget* widget = nullptr;

    QGroupBox* group = nullptr;
    QLabel* label = nullptr;
    CodeLineEdit* line = nullptr;
    LogEdit* log = nullptr;
    QPushButton* button = nullptr;
    QCheckBox* check = nullptr;
    ChoiceBox* combo = nullptr;
    QStringListModel* ownModel = nullptr;  // null while the list shares its definition's items
    QTabWidget* tabs = nullptr;
    std::vector<QWidget*> pages;
    QProgressBar* progress = nullptr;
    QLabel* statusPart = nullptr;
    QTextEdit* rich = nullptr;
    QTimer* timer = nullptr;
    // The period last set; setInterval compares against it to decide whether to restart the timer.
    // 0 means stopped.
    int interval = 0;
    QtSerialPort* port = nullptr;

    // The text of a MemoryEdit, or of a code box row that has not been built yet.
    std::string memoryText;
    // Kept apart from the widget so that widgetless controls and unbuilt rows still answer
    // Disabled; materialize applies it to the new widget.
    bool disabled = false;

    // A row of a learning page whose widget is built when the page is first shown; until
    // then its state lives here (a code box's text in memoryText).
    bool deferred = false;
    // The tab page whose first show builds this row.
    QWidget* deferredPage = nullptr;
    // The selection of an unbuilt choice row: -1, or an index clamped against deferredCount.
    int selection = -1;
    // Set once items are added or cleared before the row is built; from then on ownItems stands in
    // for the definition's shared list.
    bool hasOwnItems = false;
    std::vector<std::string> ownItems;

    // The state of a CommonDlg control, which has no object of its own; ShowFileDialog reads and
    // sets these fields.
    int dialogKind = 0;
    std::string fileName;
    std::string defaultExtension;
};

// Controls on a tab page are placed relative to the tab control's top-left corner, its
// header row included, while Qt puts them into a page below the header. The page's offset
// inside the tab control is only known once the tab control has been laid out (and it
// changes with the style), so the children are moved again whenever the page area moves.
class PageOffsetKeeper : public QObject {
public:
    // Parented to the tab widget, so it is deleted with it. The filter watches the widget that
    // holds the pages.
    PageOffsetKeeper(QTabWidget* tabs, QWidget* pageArea) : QObject(tabs), tabs_(tabs), area_(pageArea) {
        pageArea->installEventFilter(this);
    }

    void add(QWidget* page, QWidget* child, QPoint inTab) {
        children_.push_back({page, child, inTab});
        // A child defined at (10, 40) on a page that sits at (2, 24) inside the tab widget is
        // moved to (8, 16).
        child->move(inTab - page->mapTo(tabs_, QPoint(0, 0)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false lets the move or resize still reach the page area.
        if (watched == area_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) replace();
        return false;
    }

private:
    struct Child {
        QWidget* page;
        QWidget* widget;
        QPoint inTab;
    };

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

// Calls back when a watched widget is about to be shown for the first time.
class FirstShowHook : public QObject {
public:
    // Parented to the watched widget, so it is freed with that widget even if the widget is never
    // shown.
    FirstShowHook(QWidget* watched, std::function<void()> onShow) : QObject(watched), onShow_(std::move(onShow)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && onShow_) {
            // The filter is removed and the callback moved out before it runs, so it runs only
            // once, even if the callback itself causes another Show.
            watched->removeEventFilter(this);
            auto run = std::move(onShow_);
            onShow_ = nullptr;
            run();
        }
        return false;
    }

private:
    std::function<void()> onShow_;
};

// QLineEdit keeps at most this many UTF-16 units of a text it is given.
constexpr int kLineEditMaxLength = 32767;

// Reads the int as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
QColor Rgb(std::int32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Whether the definition binds a handler to this kind of event on the control.
bool Bound(const ui::ControlDef& c, EventKind kind) {
    return std::any_of(c.events.begin(), c.events.end(), [kind](const ui::EventBinding& b) { return b.kind == kind; });
}

// "[*]" in a window title is Qt's modified-marker placeholder; doubled, it is shown as is.
QString TitleForQt(const std::string& gbk) {
    QString title = ToQString(gbk);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

// Message texts use CR LF line breaks; a label wants LF.
QString MessageText(const std::string& gbk) {
    QString text = ToQString(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// "name(*.ext)|*.ext|..." to Qt's "name(*.ext)" entries.
QStringList NameFilters(const std::string& gbkFilter) {
    // Parts come in name and pattern pairs, and a trailing unpaired part is dropped.
    // "Text|*.txt;*.log" gives "Text (*.txt *.log)", while "All(*.*)|*.*" stays "All(*.*)" because
    // the name already ends with its patterns.
    const QStringList parts = ToQString(gbkFilter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        const QString joined = patterns.join(u' ');
        if (name.endsWith(u'(' + joined + u')'))
            filters << name;
        else
            filters << name + QStringLiteral(" (") + joined + u')';
    }
    return filters;
}

// The file dialog of the tool. Saving takes new names but, like opening, only in a folder
// that exists.
class ConfigFileDialog : public QFileDialog {
public:
    // Qt's own dialog rather than the native one, so that the accept() below is the one that runs.
    explicit ConfigFileDialog(QWidget* parent) : QFileDialog(parent) { setOption(QFileDialog::DontUseNativeDialog); }

    // Only a save checks the folder; an open already takes existing files only, through
    // ExistingFile mode.
    void accept() override {
        if (acceptMode() == QFileDialog::AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo info(files.first());
                // A selected folder is passed on so that the dialog can enter it. A file in a
                // missing folder gets a warning, and the dialog stays open.
                if (!info.isDir() && !info.absoluteDir().exists()) {
                    QMessageBox::warning(this, windowTitle(),
                                         QStringLiteral("%1\n路径不存在。\n请检查所给的路径是否正确。")
                                             .arg(QDir::toNativeSeparators(info.absolutePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

// Registers a running pause loop in Impl::waits for as long as the pause lasts, so that onClose
// and the destructor can quit it; the destructor takes it out again.
class LoopQuitter {
public:
    LoopQuitter(std::vector<QEventLoop*>& loops, QEventLoop* loop) : loops_(loops), loop_(loop) {
        loops_.push_back(loop);
    }
    ~LoopQuitter() { loops_.erase(std::find(loops_.begin(), loops_.end(), loop_)); }

private:
    std::vector<QEventLoop*>& loops_;
    QEventLoop* loop_;
};

}  // namespace

struct QtPlatform::Impl {
    std::string programDirectory;
    platform::SerialDeviceDirs dirs;
    EventSink sink;

    // Declared before the window: the lists must outlive the choice boxes showing them.
    std::vector<std::unique_ptr<QStringListModel>> sharedModels;
    std::vector<std::unique_ptr<QStringListModel>> ownModels;
    std::unique_ptr<QObject> windowless;  // parent of timers and ports
    std::unique_ptr<MainWindowWidget> window;
    std::vector<Control> controls;

    std::string title;
    bool topmost = false;
    // Makes Start run only once.
    bool started = false;
    // Set while the shut-down handler runs, so that a second close arriving during it is ignored.
    bool closing = false;
    // Set once the window has closed, or by the destructor: raise then drops events, most calls
    // return at once and pauses answer false.
    bool gone = false;
    // Whether closing ends the application; setQuitOnClose can clear it.
    bool quitOnClose = true;
    // The event loops of the pauses in progress, nested ones included.
    std::vector<QEventLoop*> waits;
    QFont codeFont;
    // The pixel size codeFont was built for; -1 until the first request.
    int codeFontPixels = -1;
    // The ids of the learning-page rows, the only entries build may defer.
    std::unordered_set<ControlId> rowIds;
    std::unordered_map<QWidget*, std::vector<ControlId>> deferredRows;  // page -> rows not yet built
    std::vector<PageOffsetKeeper*> keepers;                             // one per tab control, owned by it
    std::unordered_map<QWidget*, std::size_t> pageKeeper;               // tab page -> index into keepers

    // Null for an id outside the definition, so every public call can take any int.
    Control* find(ControlId id) {
        if (id < 0 || id >= static_cast<ControlId>(controls.size())) return nullptr;
        return &controls[static_cast<std::size_t>(id)];
    }

    void raise(EventKind kind, ControlId control, int byte = 0) {
        // Before a sink is set or after the window is gone, the event is dropped.
        if (gone || !sink) return;
        const Event e{kind, control, byte};
        // Nothing may unwind through Qt's event loop; a handler's failure ends that handler only.
        try {
            sink(e);
        } catch (const std::exception& ex) {
            qCritical("event handler failed: %s", ex.what());
        } catch (...) {
            qCritical("event handler failed");
        }
    }

    // ---------------------------------------------------------------- building

    QWidget* parentWidget(const ui::ControlDef& c, QWidget** page) {
        *page = nullptr;
        // Chooses the Qt parent. It is the window for a top-level entry or an unknown parent, the
        // chosen tab page for a tab's child (also set in *page so that place() positions it
        // through the page's keeper), and otherwise the parent's widget. Page 5 on a tab with 3
        // pages clamps to page 2.
        Control* parent = find(c.parent);
        if (!parent || parent->kind == Kind::Window) return window.get();
        if (parent->kind == Kind::Tab) {
            if (parent->pages.empty()) return parent->tabs;
            const int index = std::clamp(c.page, 0, static_cast<int>(parent->pages.size()) - 1);
            *page = parent->pages[static_cast<std::size_t>(index)];
            return *page;
        }
        return parent->widget ? parent->widget : window.get();
    }

    // A child of a tab page gets only its size here; its position comes from the keeper, so it
    // follows the page's offset.
    void place(QWidget* w, const ui::ControlDef& c, QWidget* page) {
        if (page) {
            w->resize(c.w, c.h);
            keepers.at(pageKeeper.at(page))->add(page, w, QPoint(c.x, c.y));
        } else {
            w->setGeometry(c.x, c.y, c.w, c.h);
        }
        if (!c.visible) w->hide();
        // A control left out of the Tab order can still take focus on a click.
        if (!c.tabStop && w->focusPolicy() != Qt::NoFocus) w->setFocusPolicy(Qt::ClickFocus);
    }

    // One model per item list of the definition, made on first use and shared by every choice box
    // that shows that list. An index out of range answers null, and the caller then makes an empty
    // model of the box's own.
    QStringListModel* sharedModel(int list) {
        const auto& lists = ui::MainWindow().itemLists;
        if (list < 0 || list >= static_cast<int>(lists.size())) return nullptr;
        if (sharedModels.size() < lists.size()) sharedModels.resize(lists.size());
        auto& model = sharedModels[static_cast<std::size_t>(list)];
        if (!model) {
            QStringList items;
            items.reserve(static_cast<qsizetype>(lists[static_cast<std::size_t>(list)].size()));
            for (const std::string& item : lists[static_cast<std::size_t>(list)]) items << ToQString(item);
            model = std::make_unique<QStringListModel>(items);
        }
        return model.get();
    }

    // A list about to change its items gets its own copy first: the items of the rows'
    // shared lists never change.
    QStringListModel* ownModel(Control& k) {
        // The shared list's items are copied into a new model. The index read before the model is
        // swapped is set again afterwards, so the selection survives the swap.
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

    // Keeps one font and rebuilds it only when a different pixel size is asked for, so rows of the
    // same size reuse it.
    const QFont& fontWithPixels(int pixels) {
        if (pixels != codeFontPixels) {
            codeFont = QApplication::font();
            codeFont.setPixelSize(pixels);
            codeFontPixels = pixels;
        }
        return codeFont;
    }

    void buildWindow(const std::string& caption, const ui::Definition& def) {
        window = std::make_unique<MainWindowWidget>();
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        // The window is fixed to the definition's client size and cannot be resized.
        window->setFixedSize(def.clientWidth, def.clientHeight);
        // Closing decides itself when the application ends: after the shut-down handler.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        title = caption;
        window->setWindowTitle(TitleForQt(title));
        window->setWindowIcon(AppIcon());
        // A close request goes to onClose, which runs the shut-down handler before anything is
        // stopped.
        window->onClose = [this](QCloseEvent* e) { onClose(e); };
    }

    // The rows of the learning pages are four fifths of the window's widgets, and none of
    // their pages is shown at start: each row keeps its values as plain data until its page
    // is first shown (or a test asks for its widget). Reads and writes see no difference.
    bool deferRow(ControlId id, const ui::ControlDef& c) {
        // A row is deferred only when its parent is a tab control with pages; otherwise it is
        // built at once like any other control.
        if (!rowIds.count(id)) return false;
        Control& k = controls[static_cast<std::size_t>(id)];
        Control* tab = find(c.parent);
        if (!tab || tab->kind != Kind::Tab || tab->pages.empty()) return false;
        k.def = &c;
        k.deferred = true;
        k.deferredPage = tab->pages[static_cast<std::size_t>(std::clamp(c.page, 0, int(tab->pages.size()) - 1))];
        if (c.type == ui::ControlType::EditBox) {
            k.kind = Kind::LineEdit;
            // The definition's text goes through the same limits the widget would apply.
            setDeferredLine(k, c.text);
        } else {
            k.kind = Kind::Combo;
            // The definition's selection is clamped against the item list: 4 with 3 items gives 2.
            k.selection = platform::rules::ClampSelection(c.selection, deferredCount(k));
        }
        auto& waiting = deferredRows[k.deferredPage];
        // The first row deferred on a page installs that page's hook; later rows only join the
        // page's list.
        if (waiting.empty()) {
            QWidget* pageWidget = k.deferredPage;
            new FirstShowHook(pageWidget, [this, pageWidget] { buildPage(pageWidget); });
        }
        waiting.push_back(id);
        return true;
    }

    // The row's own items once its list has been changed, otherwise the definition's shared list;
    // null when the row names no valid list.
    const std::vector<std::string>* deferredItems(const Control& k) const {
        if (k.hasOwnItems) return &k.ownItems;
        const auto& lists = ui::MainWindow().itemLists;
        if (k.def->itemList < 0 || k.def->itemList >= static_cast<int>(lists.size())) return nullptr;
        return &lists[static_cast<std::size_t>(k.def->itemList)];
    }

    int deferredCount(const Control& k) const {
        const auto* items = deferredItems(k);
        return items ? static_cast<int>(items->size()) : 0;
    }

    void setDeferredLine(Control& k, std::string_view value) {
        // First the byte limit, then QLineEdit's limit of 32767 UTF-16 units, so a read gives the
        // same text before and after the row is built.
        const std::string_view fit = platform::rules::FitAppend(0, value, k.def->maxBytes);
        // What the widget would keep of it.
        if (fit.size() > static_cast<std::size_t>(kLineEditMaxLength))
            k.memoryText = FromQString(ToQString(fit).left(kLineEditMaxLength));
        else
            k.memoryText = std::string(fit);
    }

    // Runs on the page's first show. The list is moved out and erased before anything is built, so
    // a later call for the same page finds nothing and returns.
    void buildPage(QWidget* pageWidget) {
        auto found = deferredRows.find(pageWidget);
        if (found == deferredRows.end()) return;
        const std::vector<ControlId> ids = std::move(found->second);
        deferredRows.erase(found);
        for (ControlId id : ids) materialize(id);
        // Built last, the rows would come last in the focus chain; they go back where the
        // definition has them, before the page's two buttons.
        if (ids.empty()) return;
        // ui::EraseButton counts pages from 1, hence page + 1. The rows are chained in definition
        // order, starting from the widget just before that button.
        Control* erase = find(ui::EraseButton(controls[static_cast<std::size_t>(ids.front())].def->page + 1));
        if (!erase || !erase->widget) return;
        QWidget* previous = erase->widget->previousInFocusChain();
        for (ControlId id : ids) {
            QWidget* w = controls[static_cast<std::size_t>(id)].widget;
            if (!w || w == previous) continue;
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }

    // Builds the row's widget with now set, so build does not defer it again, then moves the held
    // state into the widget and clears the held copy. deferred is cleared first, so a nested call
    // returns at once.
    void materialize(ControlId id) {
        Control& k = controls[static_cast<std::size_t>(id)];
        if (!k.deferred) return;
        k.deferred = false;
        const ui::ControlDef& c = *k.def;
        build(id, ui::MainWindow(), true);
        if (k.line) {
            k.line->setText(ToQString(k.memoryText));
            k.line->setCursorPosition(0);
            k.memoryText.clear();
        } else if (k.combo) {
            if (k.hasOwnItems) {
                QStringList items;
                items.reserve(static_cast<qsizetype>(k.ownItems.size()));
                for (const std::string& item : k.ownItems) items << ToQString(item);
                ownModels.push_back(std::make_unique<QStringListModel>(items));
                k.ownModel = ownModels.back().get();
                k.combo->setModel(k.ownModel);
                k.ownItems.clear();
                k.hasOwnItems = false;
            }
            // k.selection was already clamped against this same list.
            k.combo->setCurrentIndex(k.selection);
        }
        if (k.widget) {
            if (k.disabled) k.widget->setEnabled(false);
            // A widget created under a parent that is already shown stays hidden until shown; it
            // is shown only when the definition has it visible and its page is visible now.
            if (c.visible && k.deferredPage->isVisible()) k.widget->show();
        }
    }

    // Creates the Qt object for one definition entry and fills in its record. Timers, ports,
    // dialogs and invisible edit boxes return early with nothing placed, and rows go to deferRow
    // unless now is set.
    void build(ControlId id, const ui::Definition& def, bool now = false) {
        Control& k = controls[static_cast<std::size_t>(id)];
        const ui::ControlDef& c = def.controls[static_cast<std::size_t>(id)];
        if (!now && deferRow(id, c)) return;
        k.def = &c;
        QWidget* page = nullptr;
        switch (c.type) {
            case ui::ControlType::Window:
                k.kind = Kind::Window;
                k.widget = window.get();
                return;
            case ui::ControlType::GroupBox: {
                QWidget* parent = parentWidget(c, &page);
                auto* box = new CaptionGroupBox(ToQString(c.text), parent);
                // A colour of 0 or below keeps the style's caption colour.
                if (c.textColor >= 0 && c.textColor != 0) box->setCaptionColor(Rgb(c.textColor));
                k.kind = Kind::GroupBox;
                k.widget = k.group = box;
                break;
            }
            case ui::ControlType::TransLabel: {
                auto* label = new QLabel(parentWidget(c, &page));
                label->setTextFormat(Qt::PlainText);
                label->setText(ToQString(c.text));
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                // Only a positive colour changes the palette.
                if (c.textColor > 0) {
                    QPalette p = label->palette();
                    p.setColor(QPalette::WindowText, Rgb(c.textColor));
                    label->setPalette(p);
                }
                k.kind = Kind::Label;
                k.widget = k.label = label;
                break;
            }
            case ui::ControlType::EditBox: {
                // An invisible edit box never becomes a widget: its text lives in memoryText under
                // the same byte limit.
                if (!c.visible) {
                    k.kind = Kind::MemoryEdit;
                    k.memoryText = std::string(platform::rules::FitAppend(0, c.text, c.maxBytes));
                    return;
                }
                QWidget* parent = parentWidget(c, &page);
                if (c.multiLine) {
                    auto* log = new LogEdit(c.maxBytes, parent);
                    log->setReadOnly(c.readOnly);
                    if (!c.border) log->setFrameShape(QFrame::NoFrame);
                    log->setGbkText(c.text);
                    k.kind = Kind::Log;
                    k.widget = k.log = log;
                } else {
                    auto* line = new CodeLineEdit(c.upperCase, parent);
                    line->setReadOnly(c.readOnly);
                    line->setFrame(c.border);
                    if (c.centred) line->setAlignment(Qt::AlignCenter);
                    if (c.fontPixelHeight > 0) line->setFont(fontWithPixels(c.fontPixelHeight));
                    line->setText(ToQString(c.text));
                    line->setCursorPosition(0);
                    k.kind = Kind::LineEdit;
                    k.widget = k.line = line;
                }
                break;
            }
            case ui::ControlType::Button: {
                auto* button = new QPushButton(ToQString(c.text), parentWidget(c, &page));
                button->setAutoDefault(false);
                QObject::connect(button, &QPushButton::clicked, button,
                                 [this, id] { raise(EventKind::ButtonClicked, id); });
                k.kind = Kind::Button;
                k.widget = k.button = button;
                break;
            }
            case ui::ControlType::CheckBox: {
                auto* check = new QCheckBox(ToQString(c.text), parentWidget(c, &page));
                // clicked comes only from a user click (or click()), never from setChecked, so
                // setting the property from code raises no event.
                QObject::connect(check, &QCheckBox::clicked, check,
                                 [this, id] { raise(EventKind::CheckBoxClicked, id); });
                k.kind = Kind::CheckBox;
                k.widget = k.check = check;
                break;
            }
            case ui::ControlType::ComboBox: {
                auto* combo = new ChoiceBox(parentWidget(c, &page));
                if (QStringListModel* shared = sharedModel(c.itemList)) {
                    combo->setModel(shared);
                } else {
                    ownModels.push_back(std::make_unique<QStringListModel>());
                    k.ownModel = ownModels.back().get();
                    combo->setModel(k.ownModel);
                }
                // The definition's selection clamped to the list, so a selection past the end
                // picks the last item.
                combo->setCurrentIndex(platform::rules::ClampSelection(c.selection, combo->count()));
                if (Bound(c, EventKind::ComboListClosed))
                    QObject::connect(combo, &ChoiceBox::listClosed, combo,
                                     [this, id] { raise(EventKind::ComboListClosed, id); });
                k.kind = Kind::Combo;
                k.widget = k.combo = combo;
                break;
            }
            case ui::ControlType::Tab: {
                auto* tabs = new QTabWidget(parentWidget(c, &page));
                tabs->setFocusPolicy(Qt::NoFocus);
                tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
                // One page for each caption of the definition, on every tab control.
                for (const std::string& caption : def.pageCaptions) {
                    auto* pageWidget = new QWidget;
                    tabs->addTab(pageWidget, ToQString(caption));
                    k.pages.push_back(pageWidget);
                }
                if (!k.pages.empty()) {
                    // One keeper per tab control watches the area that holds the pages, and each
                    // page maps to that keeper so place() can find it.
                    keepers.push_back(new PageOffsetKeeper(tabs, k.pages.front()->parentWidget()));
                    for (QWidget* p : k.pages) pageKeeper[p] = keepers.size() - 1;
                    // A selection of 7 with 4 pages opens page 3.
                    tabs->setCurrentIndex(std::clamp(c.selection, 0, static_cast<int>(k.pages.size()) - 1));
                }
                k.kind = Kind::Tab;
                k.widget = k.tabs = tabs;
                break;
            }
            case ui::ControlType::ProcessBar: {
                auto* bar = new QProgressBar(parentWidget(c, &page));
                bar->setRange(0, 100);
                bar->setValue(0);
                bar->setTextVisible(false);
                bar->setOrientation(Qt::Horizontal);
                k.kind = Kind::Progress;
                k.widget = k.progress = bar;
                break;
            }
            case ui::ControlType::StatusBar: {
                auto* bar = new QStatusBar(parentWidget(c, &page));
                bar->setSizeGripEnabled(false);
                auto* part = new QLabel;
                part->setTextFormat(Qt::PlainText);
                part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                part->setFixedWidth(def.statusPartWidth);
                part->setText(ToQString(c.text));
                bar->addWidget(part);
                k.kind = Kind::Status;
                k.widget = bar;
                k.statusPart = part;
                break;
            }
            case ui::ControlType::RichEdit: {
                auto* rich = new QTextEdit(parentWidget(c, &page));
                rich->setReadOnly(c.readOnly);
                rich->setUndoRedoEnabled(false);
                rich->setAcceptRichText(false);
                rich->setLineWrapMode(QTextEdit::WidgetWidth);
                if (!c.border) rich->setFrameShape(QFrame::NoFrame);
                if (!def.instructionsFont.empty()) {
                    const QString family = ToQString(def.instructionsFont);
                    // Machines without the face get a CJK face in its place.
                    QFont::insertSubstitutions(
                        family, {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                                 QStringLiteral("AR PL UMing CN")});
                    rich->setFont(QFont(family, def.instructionsPointSize));
                }
                // A negative background colour keeps the default palette.
                if (c.backgroundColor >= 0) {
                    QPalette p = rich->palette();
                    p.setColor(QPalette::Base, Rgb(c.backgroundColor));
                    rich->setPalette(p);
                }
                rich->setPlainText(ToQString(c.text));
                k.kind = Kind::RichEdit;
                k.widget = k.rich = rich;
                break;
            }
            case ui::ControlType::Timer: {
                auto* timer = new QTimer(windowless.get());
                // A precise timer ticks at the set period rather than with the coarse timer's
                // leeway.
                timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(timer, &QTimer::timeout, timer, [this, id] { raise(EventKind::TimerTick, id); });
                k.kind = Kind::Timer;
                k.timer = timer;
                // k.interval is still 0 here, so a positive period starts the timer and a period
                // of 0 leaves it stopped.
                setInterval(k, c.interval);
                return;
            }
            case ui::ControlType::SerialPort: {
                // Ports and timers hang from windowless rather than the window, so tearing down
                // the widget tree does not delete them; the destructor resets windowless after the
                // window.
                auto* port = new QtSerialPort(dirs, windowless.get());
                port->setPortNumber(c.portNumber);
                port->setBaudRate(c.baudRate);
                QObject::connect(port, &QtSerialPort::byteReceived, port,
                                 [this, id](int byte) { raise(EventKind::ByteReceived, id, byte); });
                QObject::connect(port, &QtSerialPort::lost, port, [this, id] { raise(EventKind::PortLost, id); });
                k.kind = Kind::Port;
                k.port = port;
                return;
            }
            case ui::ControlType::CommonDlg:
                k.kind = Kind::Dialog;
                return;
        }
        // Placement applies to every kind that has a widget; the Window case has already returned.
        if (k.widget) place(k.widget, c, page);
        if (k.label && k.label->sizeHint().width() > c.w) {
            // A transparent label covers nothing: let its text show whole.
            k.label->resize(k.label->sizeHint().width(), c.h);
        }
    }

    // The caption of the first entry becomes the title only when that entry is the Window. The row
    // ids are gathered before the loop, so build can tell which entries to defer.
    void start() {
        const ui::Definition& def = ui::MainWindow();
        PrepareStyle();
        windowless = std::make_unique<QObject>();
        const bool defined = !def.controls.empty() && def.controls.front().type == ui::ControlType::Window;
        buildWindow(defined ? def.controls.front().text : std::string(), def);
        // A fresh record for each definition entry, so a ControlId is the entry's index.
        controls.assign(def.controls.size(), Control{});
        for (int row = 1; row <= ui::kRows; ++row) {
            rowIds.insert(ui::CodeBox(row));
            rowIds.insert(ui::CircuitChoice(row));
            if (row <= ui::kStateRows) rowIds.insert(ui::StateChoice(row));
        }
        // Entries are built in order. A child whose parent comes later finds that parent's widget
        // still null and falls back to the window.
        for (ControlId id = 0; id < static_cast<ControlId>(def.controls.size()); ++id) build(id, def);
    }

    // Centres by the definition's outer window size: on a 1920x1080 screen an 800x600 window goes
    // to (560, 240).
    void centreAndShow() {
        const ui::Definition& def = ui::MainWindow();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->geometry();
            window->move(g.x() + (g.width() - def.windowWidth) / 2, g.y() + (g.height() - def.windowHeight) / 2);
        }
        window->show();
    }

    // ---------------------------------------------------------------- behaviour

    // The period it already has changes nothing (a running timer keeps its phase); another
    // positive period starts it anew from now; 0 stops it.
    void setInterval(Control& k, int ms) {
        // -5 counts as 0 and stops the timer. Setting 100 twice leaves a running timer's phase as
        // it is.
        ms = std::max(ms, 0);
        if (ms == k.interval) return;
        k.interval = ms;
        if (ms == 0)
            k.timer->stop();
        else
            k.timer->start(ms);
    }

    // Does nothing before the window exists or when the state is unchanged.
    void setTopmost(bool on) {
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

    void onClose(QCloseEvent* event) {
        // The close is always accepted.
        event->accept();
        // A close that arrives while the handler runs, or after it, is ignored.
        if (gone || closing) return;
        closing = true;
        // The shut-down handler still finds every control.
        raise(EventKind::WindowDestroying, ui::MainWindowId());
        closing = false;
        // gone is set only after the handler returns, so the handler could still read and set
        // controls.
        gone = true;
        for (Control& k : controls) {
            if (k.timer) k.timer->stop();
            if (k.port && k.port->isOpen()) k.port->close();
        }
        // Pauses in progress end now and answer that the window is gone.
        for (QEventLoop* loop : waits) loop->quit();
        // The application quits only after timers, ports and pauses have been stopped.
        if (quitOnClose) QCoreApplication::quit();
    }

    // An unbuilt LineEdit row answers its held text. Kinds with no text (timer, port, progress,
    // tab) answer the empty text.
    std::string text(Control& k) {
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

    // An unbuilt row reads from its item vector. Its selection is -1 or was clamped against that
    // vector, and clearing resets it to -1.
    std::string comboText(Control& k) {
        if (!k.combo) {
            const auto* items = deferredItems(k);
            return k.selection < 0 || !items ? std::string() : (*items)[static_cast<std::size_t>(k.selection)];
        }
        const int index = k.combo->currentIndex();
        return index < 0 ? std::string() : FromQString(k.combo->itemText(index));
    }

    void setText(Control& k, const std::string& value) {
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
                // The byte limit is applied to the GBK bytes before conversion, so no GBK
                // character is split.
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
            // Combos, timers, ports and dialogs ignore a text write; a dialog's file name is set
            // through DialogFileName.
            default:
                break;
        }
    }
};

// Trailing separators are stripped down to a lone "/", and that root then becomes empty:
// "/opt/tool//" gives "/opt/tool", and "///" gives the empty text.
QtPlatform::QtPlatform(std::string programDirectoryGbk, platform::SerialDeviceDirs dirs)
    : d_(std::make_unique<Impl>()) {
    while (programDirectoryGbk.size() > 1 && programDirectoryGbk.back() == '/') programDirectoryGbk.pop_back();
    if (programDirectoryGbk == "/") programDirectoryGbk.clear();
    d_->programDirectory = std::move(programDirectoryGbk);
    d_->dirs = std::move(dirs);
}

QtPlatform::~QtPlatform() {
    // Tearing the widgets down raises no events, and goes first: the widgets' handlers
    // refer to the rest of this object.
    d_->gone = true;
    // Pauses still running are told to end, and gone makes them answer false.
    for (QEventLoop* loop : d_->waits) loop->quit();
    d_->window.reset();
    d_->windowless.reset();
}

void QtPlatform::Start() {
    // A second call does nothing.
    if (d_->started) return;
    d_->started = true;
    d_->start();
    // Nothing has been shown and no event loop has run yet: the start-up handler runs
    // before any input, byte or tick can be handled.
    d_->raise(EventKind::WindowCreated, ui::MainWindowId());
    // The start-up handler may already have closed the window; it is then never shown.
    if (d_->gone) return;
    d_->centreAndShow();
}

void QtPlatform::SetEventSink(EventSink sink) { d_->sink = std::move(sink); }

// Answers by the property, mostly whatever the control's kind. A property the control lacks gives
// 0, -1 for a selection, or the empty text. The three text properties all read through text(), so
// ButtonCaption on an edit box gives its text.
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
            // Topmost belongs to the window, whichever control is asked.
            return d_->topmost ? 1 : 0;
        case Property::Disabled:
            return k->disabled ? 1 : 0;
        case Property::CheckBoxChecked:
            return k->check && k->check->isChecked() ? 1 : 0;
        case Property::ComboSelection:
            if (k->combo) return k->combo->currentIndex();
            // An unbuilt row answers its held selection; any control that is not a combo answers
            // -1.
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
    // Ignored once the window is gone. Values of either type are converted through AsText or
    // AsInt, so a number property also takes a text.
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
            // The flag is kept even when there is no widget, so a row picks it up when it is
            // built.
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
                // A page out of range is ignored, unlike a combo selection, which is clamped.
                if (page >= 0 && page < k->tabs->count()) k->tabs->setCurrentIndex(page);
            }
            break;
        case Property::ProgressPosition:
            // 150 sets 100 and -3 sets 0.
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

int QtPlatform::ShowMessageBox(const std::string& text, platform::MessageButtons buttons, const std::string& caption) {
    // Once the window is gone, the box is not shown and the answer is Cancel.
    if (d_->gone) return platform::kAnswerCancel;
    QMessageBox box(d_->window.get());
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption.empty() ? QStringLiteral("信息：") : MessageText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageText(text));
    // Only a click on OK answers kAnswerOk. On an OK-only box Qt makes the single button the
    // escape button, so Esc and the close box answer OK there, and Cancel on an OK/Cancel box.
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("确定"));
    if (buttons == platform::MessageButtons::OkCancel) {
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("取消"));
        box.setEscapeButton(cancel);
    }
    box.setDefaultButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    // exec runs a nested event loop, so ticks and received bytes are still handled while the box
    // is up.
    box.exec();
    return box.clickedButton() == ok ? platform::kAnswerOk : platform::kAnswerCancel;
}

int QtPlatform::ShowFileDialog(ControlId dialog) {
    Control* k = d_->find(dialog);
    if (d_->gone || !k || k->kind != Kind::Dialog) return 0;
    // Any kind other than 1 opens.
    const bool save = k->dialogKind == 1;
    ConfigFileDialog dlg(d_->window.get());
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setWindowTitle(save ? QStringLiteral("另存为") : QStringLiteral("打开"));
    const QStringList filters = NameFilters(ui::MainWindow().dialogFilter);
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    QString suffix = ToQString(k->defaultExtension);
    while (suffix.startsWith(u'.')) suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    // A proposed name opens the dialog in its folder with the name filled in.
    if (!k->fileName.empty()) {
        const QFileInfo proposed(PathToQString(k->fileName));
        dlg.setDirectory(proposed.absolutePath());
        dlg.selectFile(proposed.fileName());
    }
    dlg.setWindowModality(Qt::ApplicationModal);
    // A cancel, or a window closed while the dialog was open, answers 0 and leaves fileName
    // unchanged.
    if (dlg.exec() != QDialog::Accepted || d_->gone) return 0;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty()) return 0;
    // Stored as an absolute path, converted back to GBK.
    k->fileName = PathFromQString(QFileInfo(chosen.first()).absoluteFilePath());
    return 1;
}

void QtPlatform::AddComboItem(ControlId combo, const std::string& text) {
    Control* k = d_->find(combo);
    if (d_->gone || !k || k->kind != Kind::Combo) return;
    // An unbuilt row copies the definition's items the first time, then appends to its own copy;
    // its selection stays as it was.
    if (!k->combo) {
        if (!k->hasOwnItems) {
            const auto* items = d_->deferredItems(*k);
            if (items) k->ownItems = *items;
            k->hasOwnItems = true;
        }
        k->ownItems.push_back(text);
        return;
    }
    // A built box switches to a model of its own before the first insert, so the shared list stays
    // unchanged.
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
        // hasOwnItems stays set, so later reads and the build use the empty own list rather than
        // falling back to the definition's items.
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
            // A limit of 10 with 8 bytes held takes "ab" of "abc".
            k->memoryText += platform::rules::FitAppend(k->memoryText.size(), text, k->def->maxBytes);
            break;
        case Kind::LineEdit: {
            if (!k->line) {
                // The held text and the addition are fitted together, which keeps the same prefix
                // an append would.
                d_->setDeferredLine(*k, k->memoryText + text);
                break;
            }
            // The current length is measured in GBK bytes, because the limit counts bytes while
            // the widget holds UTF-16.
            const std::string current = FromQString(k->line->text());
            k->line->setText(k->line->text() +
                             ToQString(platform::rules::FitAppend(current.size(), text, k->def->maxBytes)));
            // Moves the caret to the end without selecting, which scrolls the end into view.
            k->line->end(false);
            break;
        }
        default:
            break;
    }
}

void QtPlatform::SetStatusPartText(ControlId statusBar, int part, const std::string& text) {
    Control* k = d_->find(statusBar);
    // The status bar has one part only, part 0.
    if (d_->gone || !k || k->kind != Kind::Status || part != 0) return;
    k->statusPart->setText(ToQString(text));
}

void QtPlatform::SetVisualStyle(int scheme) {
    if (d_->gone) return;
    ApplyVisualStyle(scheme);
}

// A nested event loop ends on its single-shot timer, or when onClose or the destructor quits every
// registered loop. gone is read after the loop, so a close during the pause answers false.
bool QtPlatform::WaitWithMessages(int ms) {
    if (d_->gone) return false;
    if (ms <= 0) return true;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    LoopQuitter registered(d_->waits, &loop);
    end.start(ms);
    loop.exec();
    return !d_->gone;
}

bool QtPlatform::OpenSerialPort(ControlId port) {
    Control* k = d_->find(port);
    if (d_->gone || !k || !k->port) return false;
    return k->port->open();
}

void QtPlatform::CloseSerialPort(ControlId port) {
    Control* k = d_->find(port);
    // Also runs after the window is gone; onClose has closed any open port by then.
    if (k && k->port) k->port->close();
}

bool QtPlatform::SendSerialBytes(ControlId port, std::string_view bytes) {
    Control* k = d_->find(port);
    if (d_->gone || !k || !k->port) return false;
    return k->port->send(bytes);
}

std::string QtPlatform::GetProgramDirectory() { return d_->programDirectory; }

QWidget* QtPlatform::widget(ControlId control) const {
    Control* k = d_->find(control);
    // Asking for an unbuilt row's widget builds it first. Once the window is gone it is not built,
    // and the answer is null.
    if (k && k->deferred && !d_->gone) d_->materialize(control);
    return k ? k->widget : nullptr;
}

QWidget* QtPlatform::window() const { return d_->window.get(); }

// True only from Start until the window closes.
bool QtPlatform::windowAlive() const { return d_->started && d_->window && !d_->gone; }

QTimer* QtPlatform::timer(ControlId control) const {
    Control* k = d_->find(control);
    return k ? k->timer : nullptr;
}

QtSerialPort* QtPlatform::serialPort(ControlId control) const {
    Control* k = d_->find(control);
    return k ? k->port : nullptr;
}

void QtPlatform::setQuitOnClose(bool quit) { d_->quitOnClose = quit; }

}  // namespace platform::qt
