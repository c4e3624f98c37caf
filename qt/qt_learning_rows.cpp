// The rows of the learning pages, built lazily. They are four fifths of the window's
// widgets and none of their pages is shown at start, so a row starts as its adapter alone,
// which holds its values until its page is first shown (or a test asks for its widget) and
// then hands them to the widget. Reads and writes see no difference.
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

#include "qt/qt_controls.h"

namespace platform::qt {

namespace {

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
    auto* tab = as<TabAdapter>(c.parent);
    if (!tab || tab->pages().empty()) return false;
    const auto& pages = tab->pages();
    QWidget* page = pages[static_cast<std::size_t>(std::clamp(c.page, 0, int(pages.size()) - 1))];
    auto& slot = controls[static_cast<std::size_t>(id)];
    if (c.type == ui::ControlType::EditBox)
        slot = std::make_unique<LineEditAdapter>(c);
    else
        slot = std::make_unique<ChoiceAdapter>(c);
    unbuiltRows.emplace(id, page);
    auto& waiting = deferredRows[page];
    if (waiting.empty()) new FirstShowHook(page, [this, page] { buildPage(page); });
    waiting.push_back(id);
    return true;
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
    const int page = ui::MainWindow().controls[static_cast<std::size_t>(ids.front())].page;
    ControlAdapter* erase = find(ui::EraseButton(page + 1));
    if (!erase || !erase->widget()) return;
    QWidget* previous = erase->widget()->previousInFocusChain();
    for (ControlId id : ids) {
        QWidget* w = controls[static_cast<std::size_t>(id)]->widget();
        if (!w || w == previous) continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void PlatformState::materialize(ControlId id) {
    auto waiting = unbuiltRows.find(id);
    if (waiting == unbuiltRows.end()) return;
    QWidget* page = waiting->second;
    unbuiltRows.erase(waiting);
    const ui::Definition& def = ui::MainWindow();
    build(id, def);
    QWidget* w = controls[static_cast<std::size_t>(id)]->widget();
    if (w && def.controls[static_cast<std::size_t>(id)].visible && page->isVisible()) w->show();
}

}  // namespace platform::qt
