// The rows of the learning pages, built lazily. They are four fifths of the window's
// widgets and none of their pages is shown at start, so each row keeps its values as plain
// data until its page is first shown (or a test asks for its widget). Reads and writes see
// no difference.
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

#include "qt/qt_controls.h"
#include "qt/qt_text.h"

namespace platform::qt {

namespace {

// QLineEdit keeps at most this many UTF-16 units of a text it is given.
constexpr int kLineEditMaxLength = 32767;

// Calls back when a watched widget is about to be shown for the first time.
class FirstShowHook : public QObject {
public:
    FirstShowHook(QWidget* watched, std::function<void()> onShow) : QObject(watched), onShow_(std::move(onShow)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && onShow_) {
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

}  // namespace

void PlatformState::chooseDeferredRows() {
    for (int row = 1; row <= ui::kRows; ++row) {
        rowIds.insert(ui::CodeBox(row));
        rowIds.insert(ui::CircuitChoice(row));
        if (row <= ui::kStateRows) rowIds.insert(ui::StateChoice(row));
    }
}

bool PlatformState::deferRow(ControlId id, const ui::ControlDef& c) {
    if (!rowIds.count(id)) return false;
    Control& k = controls[static_cast<std::size_t>(id)];
    Control* tab = find(c.parent);
    if (!tab || tab->kind != Kind::Tab || tab->pages.empty()) return false;
    k.def = &c;
    k.deferred = true;
    k.deferredPage = tab->pages[static_cast<std::size_t>(std::clamp(c.page, 0, int(tab->pages.size()) - 1))];
    if (c.type == ui::ControlType::EditBox) {
        k.kind = Kind::LineEdit;
        setDeferredLine(k, c.text);
    } else {
        k.kind = Kind::Combo;
        k.selection = platform::rules::ClampSelection(c.selection, deferredCount(k));
    }
    auto& waiting = deferredRows[k.deferredPage];
    if (waiting.empty()) {
        QWidget* pageWidget = k.deferredPage;
        new FirstShowHook(pageWidget, [this, pageWidget] { buildPage(pageWidget); });
    }
    waiting.push_back(id);
    return true;
}

const std::vector<std::string>* PlatformState::deferredItems(const Control& k) const {
    if (k.hasOwnItems) return &k.ownItems;
    const auto& lists = ui::MainWindow().itemLists;
    if (k.def->itemList < 0 || k.def->itemList >= static_cast<int>(lists.size())) return nullptr;
    return &lists[static_cast<std::size_t>(k.def->itemList)];
}

int PlatformState::deferredCount(const Control& k) const {
    const auto* items = deferredItems(k);
    return items ? static_cast<int>(items->size()) : 0;
}

void PlatformState::setDeferredLine(Control& k, std::string_view value) {
    const std::string_view fit = platform::rules::FitAppend(0, value, k.def->maxBytes);
    // What the widget would keep of it.
    if (fit.size() > static_cast<std::size_t>(kLineEditMaxLength))
        k.memoryText = FromQString(ToQString(fit).left(kLineEditMaxLength));
    else
        k.memoryText = std::string(fit);
}

void PlatformState::buildPage(QWidget* pageWidget) {
    auto found = deferredRows.find(pageWidget);
    if (found == deferredRows.end()) return;
    const std::vector<ControlId> ids = std::move(found->second);
    deferredRows.erase(found);
    for (ControlId id : ids) materialize(id);
    // Built last, the rows would come last in the focus chain; they go back where the
    // definition has them, before the page's two buttons.
    if (ids.empty()) return;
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

void PlatformState::materialize(ControlId id) {
    Control& k = controls[static_cast<std::size_t>(id)];
    if (!k.deferred) return;
    k.deferred = false;
    const ui::ControlDef& c = *k.def;
    build(id, ui::MainWindow());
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
        k.combo->setCurrentIndex(k.selection);
    }
    if (k.widget) {
        if (k.disabled) k.widget->setEnabled(false);
        if (c.visible && k.deferredPage->isVisible()) k.widget->show();
    }
}

}  // namespace platform::qt
