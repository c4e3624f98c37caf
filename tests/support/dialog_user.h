// The user at the tool's modal dialogs, for the Qt integration tests and the Qt contract
// rig: message boxes answered by their text, and file dialogs typed into and confirmed as
// a user does, so that what the dialog itself adds (its default suffix, its checks) takes
// part.
#pragma once

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace qttest {

// Answers the next message box that shows `text` with a click on `button`, after running
// `look` on it while it is up.
void AnswerBox(const QString& text, QMessageBox::StandardButton button = QMessageBox::Ok,
               std::function<void(QMessageBox*)> look = {}, int timeoutMs = 10000);

// Types a name into the dialog's name field as the user would: with the field focused,
// the dialog's own late updates (its folder listing arriving) leave the typed text alone.
void TypeName(QFileDialog* d, const QString& name);

// The dialog's Open or Save button.
QAbstractButton* ConfirmButton(QFileDialog* d);

// Presses the dialog's Open or Save button, as the user would. When it cannot be pressed
// the dialog is cancelled, so that a failing test never hangs in it.
bool Confirm(QFileDialog* d);

// Presses the dialog's Cancel button (or, without one, rejects it).
void Cancel(QFileDialog* d);

}  // namespace qttest
