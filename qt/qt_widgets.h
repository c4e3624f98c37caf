// The few widgets whose behaviour Qt's stock classes do not give: code boxes that
// upper-case what is typed, a choice list that tells when its list closed, the receive
// log with its byte limit, a group box with a coloured caption, and the main window's
// close hook.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::qt {

// ASCII letters only: the codes are hex digits, and other scripts have no case to fold.
QString UpperAscii(const QString& text);

// What a one-line box takes of pasted or dropped text: all before its first CR or LF.
QString FirstLine(const QString& text);

// A one-line edit box. Text pasted or dropped into it keeps what stands before its first
// line break, as in a single-line edit control. With upper-casing on, letters the user
// types, pastes, drops or commits from an input method become upper case; text the
// program sets is shown as set.
class CodeLineEdit : public QLineEdit {
    Q_OBJECT
public:
    CodeLineEdit(bool upperCase, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void pasteFrom(int clipboardMode);
    QString taken(const QString& text) const;
    bool upperCase_;
};

// A drop-down list without typing. listClosed() follows every closing of the opened
// list (picked, cancelled or clicked away), after the pick has become the selection.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent);
    void showPopup() override;
    void hidePopup() override;

signals:
    void listClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupGone();
    QPointer<QWidget> container_;
    bool popupOpen_ = false;
};

// The receive log: multi-line, wrapped, editable, at most maxBytes GBK bytes (0: no
// limit). A line break counts as the two bytes CR LF, as it is read back. The byte count
// is kept, so an append costs what it appends; user edits count afresh.
//
// Bytes arrive one append each, thousands a second, and laying out the growing line once
// per byte is what made a busy line unbearable: appends are collected and handed to the
// document from the event loop, at most once per turn of it and, while appends keep
// coming, once per display frame. What is read back includes them at once.
class LogEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    LogEdit(std::size_t maxBytes, QWidget* parent);

    void setGbkText(std::string_view text);
    std::string gbkText() const;
    // Appends at the end whatever the caret and scrolls there. Without a selection the
    // caret goes to the end; a selection the user made stays. What no longer fits is
    // dropped without touching the widget.
    void appendGbk(std::string_view text);
    std::size_t byteCount() const { return bytes_; }
    std::size_t maxBytes() const { return maxBytes_; }
    // Appended text not yet in the document (its GBK bytes).
    std::size_t pendingBytes() const { return pending_.size(); }
    // Puts what was appended into the document now.
    void flushPending();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // What of `typed` may replace the current selection without passing the limit.
    QString fitTyped(const QString& typed) const;
    void recount();

    std::size_t maxBytes_;
    std::size_t bytes_ = 0;  // the document's bytes and the pending ones
    std::string pending_;    // CR LF breaks, already cut to the limit
    bool flushQueued_ = false;
    QElapsedTimer lastFlush_;
    QTimer flushTimer_;
    bool programmatic_ = false;
};

// QProgressBar::setValue() repaints at once whenever the bar would look different, which
// inside a command stretches the pause it falls in (and costs a skipped entry a repaint).
// This sets the value and leaves the painting to the event loop.
void SetBarValueLater(QProgressBar* bar, int value);

// A group box drawn with its caption in the top border, in a colour of its own if
// given (the children keep theirs).
class CaptionGroupBox : public QGroupBox {
    Q_OBJECT
public:
    CaptionGroupBox(const QString& title, QWidget* parent);
    void setCaptionColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor captionColor_;
};

// The main window: hands its close to the platform, which decides what happens.
class MainWindowWidget : public QWidget {
    Q_OBJECT
public:
    MainWindowWidget();
    std::function<void(QCloseEvent*)> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace platform::qt
