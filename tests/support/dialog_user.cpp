#include "tests/support/dialog_user.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <utility>

#include "tests/support/qt_harness.h"

namespace qttest {

void AnswerBox(const QString& text, QMessageBox::StandardButton button, std::function<void(QMessageBox*)> look,
               int timeoutMs) {
    WhenModalWidget(
        [text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            return box && box->text() == text;
        },
        [button, look = std::move(look)](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (look) look(box);
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        },
        timeoutMs);
}

void TypeName(QFileDialog* d, const QString& name) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return;
    d->activateWindow();
    edit->setFocus();
    (void)QTest::qWaitFor([edit] { return edit->hasFocus(); }, 3000);
    edit->selectAll();
    // Keys for ASCII, an input method's commit for the rest (Chinese is not typed key by key).
    for (const QChar c : name) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}

namespace {

QAbstractButton* ButtonOfRole(QFileDialog* d, QDialogButtonBox::ButtonRole role) {
    auto* buttons = d->findChild<QDialogButtonBox*>();
    if (!buttons) return nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == role) return b;
    return nullptr;
}

}  // namespace

QAbstractButton* ConfirmButton(QFileDialog* d) { return ButtonOfRole(d, QDialogButtonBox::AcceptRole); }

bool Confirm(QFileDialog* d) {
    QAbstractButton* b = ConfirmButton(d);
    // The dialog enables the button once its folder listing has caught up.
    if (b) (void)QTest::qWaitFor([b] { return b->isEnabled(); }, 5000);
    if (!b || !b->isEnabled()) {
        d->reject();
        return false;
    }
    b->click();
    return true;
}

void Cancel(QFileDialog* d) {
    if (QAbstractButton* b = ButtonOfRole(d, QDialogButtonBox::RejectRole)) QTest::mouseClick(b, Qt::LeftButton);
    if (d->isVisible()) d->reject();
}

}  // namespace qttest
