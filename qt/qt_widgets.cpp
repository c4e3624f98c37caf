#include "qt/qt_widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <qdrawutil.h>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "platform/platform.h"
#include "qt/qt_text.h"

namespace platform::qt {

QString UpperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// ---------------------------------------------------------------- code boxes

QString FirstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\r' || text[i] == u'\n') return text.left(i);
    return text;
}

CodeLineEdit::CodeLineEdit(bool upperCase, QWidget* parent) : QLineEdit(parent), upperCase_(upperCase) {}

QString CodeLineEdit::taken(const QString& text) const {
    const QString line = FirstLine(text);
    return upperCase_ ? UpperAscii(line) : line;
}

void CodeLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (!upperCase_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString upper = UpperAscii(event->text());
    if (upper == event->text()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent folded(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), upper, event->isAutoRepeat(),
                     static_cast<quint16>(event->count()));
    QLineEdit::keyPressEvent(&folded);
    event->setAccepted(folded.isAccepted());
}

void CodeLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!upperCase_ || UpperAscii(event->commitString()) == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent folded(event->preeditString(), event->attributes());
    folded.setCommitString(UpperAscii(event->commitString()), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&folded);
    event->setAccepted(folded.isAccepted());
}

void CodeLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        disconnect(paste, &QAction::triggered, this, nullptr);
        connect(paste, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CodeLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly()) {
            deselect();
            pasteFrom(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CodeLineEdit::pasteFrom(int clipboardMode) {
    if (isReadOnly()) return;
    const QString text = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(clipboardMode));
    if (text.isEmpty() && !hasSelectedText()) return;
    insert(taken(text));
}

void CodeLineEdit::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (isReadOnly() || !mime || !mime->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Qt's own drop does the placing (and the move of a dragged selection); it gets the
    // text as this box takes it.
    QMimeData one;
    one.setText(taken(mime->text()));
    QDropEvent copy(event->position(), event->possibleActions(), &one, event->buttons(), event->modifiers(),
                    event->type());
    copy.setDropAction(event->proposedAction());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
}

// ---------------------------------------------------------------- choice lists

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) { setEditable(false); }

void ChoiceBox::showPopup() {
    // The field keeps its defined width, narrower than some items ("第64路" in 55 pixels);
    // the opened list is made wide enough to show each item whole. Measured here, when a
    // list is opened, rather than for every list at start-up.
    QAbstractItemView* list = view();
    int wanted = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems()) wanted += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(wanted);
    QComboBox::showPopup();
    QWidget* container = view()->window();
    if (container != container_) {
        container_ = container;
        container->installEventFilter(this);
    }
    popupOpen_ = container->isVisible();
}

void ChoiceBox::hidePopup() {
    QComboBox::hidePopup();
    // Styles that animate the closing hide the list later; the hide event reports it then.
    if (container_ && !container_->isVisible()) popupGone();
}

bool ChoiceBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Hide) popupGone();
    return QComboBox::eventFilter(watched, event);
}

void ChoiceBox::popupGone() {
    if (!popupOpen_) return;
    popupOpen_ = false;
    // A pick becomes the selection only after the list has been hidden; report the closing
    // once the pick has landed.
    QMetaObject::invokeMethod(this, &ChoiceBox::listClosed, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- receive log

namespace {

// GBK text with CR LF breaks as the document holds it (one break character each).
QString DocText(std::string_view gbk) {
    QString text = ToQString(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Bytes of document text, a break counting as CR LF.
std::size_t LogBytes(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    const std::string gbk = FromQString(text);
    return gbk.size() + static_cast<std::size_t>(std::count(gbk.begin(), gbk.end(), '\n'));
}

// Text from the user (keys, paste, input method) in the log's byte form.
std::string TypedGbk(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return rules::CanonicalBreaks(FromQString(text));
}

// Under a stream of appends, the document takes them about once per display frame.
constexpr qint64 kFlushFrameMs = 16;

class Guard {
public:
    explicit Guard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Guard() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

}  // namespace

LogEdit::LogEdit(std::size_t maxBytes, QWidget* parent) : QPlainTextEdit(parent), maxBytes_(maxBytes) {
    // Appends come by the thousand; an undo history of them would only grow.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &LogEdit::flushPending);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!programmatic_) recount();
    });
}

void LogEdit::setGbkText(std::string_view text) {
    const std::string canonical = rules::CanonicalBreaks(text);
    const std::string_view fit = rules::FitAppend(0, canonical, maxBytes_);
    pending_.clear();
    Guard guard(programmatic_);
    setPlainText(DocText(fit));
    bytes_ = fit.size();
}

std::string LogEdit::gbkText() const {
    const std::string plain = FromQString(document()->toPlainText());
    std::string out;
    out.reserve(plain.size() + plain.size() / 16 + pending_.size());
    for (char c : plain) {
        if (c == '\n') out += '\r';
        out += c;
    }
    out += pending_;
    return out;
}

void LogEdit::appendGbk(std::string_view text) {
    if (maxBytes_ != 0 && bytes_ >= maxBytes_) return;
    const std::string canonical = rules::CanonicalBreaks(text);
    const std::string_view fit = rules::FitAppend(bytes_, canonical, maxBytes_);
    if (fit.empty()) return;
    pending_ += fit;
    bytes_ += fit.size();
    if (flushQueued_) return;
    flushQueued_ = true;
    const qint64 since = lastFlush_.isValid() ? lastFlush_.elapsed() : kFlushFrameMs;
    if (since >= kFlushFrameMs)
        QMetaObject::invokeMethod(this, &LogEdit::flushPending, Qt::QueuedConnection);
    else
        flushTimer_.start(static_cast<int>(kFlushFrameMs - since));
}

void LogEdit::flushPending() {
    flushQueued_ = false;
    flushTimer_.stop();
    if (pending_.empty()) return;
    lastFlush_.start();
    const QString text = DocText(pending_);
    pending_.clear();
    const bool selected = textCursor().hasSelection();
    {
        Guard guard(programmatic_);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        if (!selected) setTextCursor(end);
    }
    // The end shown whole: the caret being visible is not enough when the viewport holds a
    // fraction of a line more, which depends on the face's line height.
    if (!selected) ensureCursorVisible();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

QString LogEdit::fitTyped(const QString& typed) const {
    if (maxBytes_ == 0) return typed;
    const QTextCursor cursor = textCursor();
    const std::size_t selected = cursor.hasSelection() ? LogBytes(cursor.selectedText()) : 0;
    const std::size_t kept = bytes_ > selected ? bytes_ - selected : 0;
    const std::string gbk = TypedGbk(typed);
    return DocText(rules::FitAppend(kept, gbk, maxBytes_));
}

void LogEdit::recount() { bytes_ = LogBytes(document()->toPlainText()) + pending_.size(); }

void LogEdit::keyPressEvent(QKeyEvent* event) {
    // The user edits what is shown; appends waiting to be shown go in first.
    flushPending();
    if (maxBytes_ != 0 && !isReadOnly()) {
        QString typed;
        const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        else if (!command && !event->text().isEmpty() && event->text().at(0).isPrint())
            typed = event->text();
        if (!typed.isEmpty()) {
            const QString fit = fitTyped(typed);
            if (fit.size() < typed.size()) {
                if (fit.isEmpty())
                    QApplication::beep();
                else
                    insertPlainText(fit);
                event->accept();
                return;
            }
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LogEdit::inputMethodEvent(QInputMethodEvent* event) {
    flushPending();
    if (maxBytes_ == 0 || event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QString fit = fitTyped(event->commitString());
    if (fit.size() == event->commitString().size()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    event->setAccepted(cut.isAccepted());
}

void LogEdit::insertFromMimeData(const QMimeData* source) {
    flushPending();
    if (maxBytes_ == 0 || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString fit = fitTyped(source->text());
    if (!fit.isEmpty() || textCursor().hasSelection()) insertPlainText(fit);
}

// ---------------------------------------------------------------- progress bar

void SetBarValueLater(QProgressBar* bar, int value) {
    if (bar->value() == value) return;
    // repaint() does nothing while updates are off; turning them on again posts an update.
    if (!bar->updatesEnabled()) {
        bar->setValue(value);
        return;
    }
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- group box caption

CaptionGroupBox::CaptionGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void CaptionGroupBox::setCaptionColor(const QColor& color) {
    captionColor_ = color;
    update();
}

void CaptionGroupBox::paintEvent(QPaintEvent*) {
    // Drawn the classic way: the caption sits in the top border line, which runs through
    // the middle of the caption's height, so that controls placed a dozen pixels below
    // the box's top edge stand clear of the border.
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString caption = title();
    const QRect captionRect(8, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());

    painter.save();
    if (!caption.isEmpty()) painter.setClipRegion(QRegion(rect()) - QRegion(captionRect));
    // An etched line, as group boxes have always been drawn.
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
    painter.restore();

    if (caption.isEmpty()) return;
    QColor color = captionColor_.isValid() ? captionColor_ : palette().color(QPalette::WindowText);
    if (!isEnabled()) color = palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.setPen(color);
    painter.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

// ---------------------------------------------------------------- main window

MainWindowWidget::MainWindowWidget() : QWidget(nullptr) {}

void MainWindowWidget::closeEvent(QCloseEvent* event) {
    if (onClose)
        onClose(event);
    else
        QWidget::closeEvent(event);
}

}  // namespace platform::qt
