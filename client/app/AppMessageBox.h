#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// The client's message boxes: the application name as caption unless one is given, an OK
// button (OK and Cancel when asked). Every box of the client goes through here, so a test can
// answer them instead of a person.
struct MessageBoxRequest
{
    enum class Buttons
    {
        Ok,
        OkCancel
    };
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };
    QString text;
    QString caption; // empty: the application name
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Warning;
};

// What a box answers: IDOK 1, IDCANCEL 2 as the product's code expects.
constexpr int kBoxOk = 1;
constexpr int kBoxCancel = 2;

// Shows the box modally over `owner` and returns the answer. While the program is ending the
// box is not shown and answers Cancel.
int ShowMessageBox(QWidget* owner, const MessageBoxRequest& request);
inline int ShowMessageBox(QWidget* owner, const QString& text)
{
    return ShowMessageBox(
        owner, MessageBoxRequest{
                   text, {}, MessageBoxRequest::Buttons::Ok, MessageBoxRequest::Icon::Warning});
}
inline int AskOkCancel(QWidget* owner, const QString& text)
{
    return ShowMessageBox(owner, MessageBoxRequest{text,
                                                   {},
                                                   MessageBoxRequest::Buttons::OkCancel,
                                                   MessageBoxRequest::Icon::Question});
}

// Where no box is to be shown (the program is ending, or a test answers): true with the
// answer in `answer`.
bool AnsweredWithoutBox(const MessageBoxRequest& request, int& answer);
// A new, hidden box for `request` over `owner`, as every box of the client looks.
QMessageBox* NewMessageBox(QWidget* owner, const MessageBoxRequest& request);

// Tests: every box is handed to `answerer` instead of being shown; an empty function
// restores the real boxes.
void SetMessageBoxAnswerer(std::function<int(const MessageBoxRequest&)> answerer);
// Set by the exit sequence: from then on boxes answer Cancel without showing.
void SetMessageBoxesClosed(bool closed);
