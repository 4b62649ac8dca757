#pragma once
// The small interfaces through which windows reach the user and the desktop: message
// boxes, the clipboard and the URL opener. Windows call them through UiSeams(); tests
// install fakes that answer questions, record what was copied or opened.

#include <QString>
#include <functional>

class QWidget;

namespace orvex {

enum class MessageIcon { None, Information, Question, Warning, Critical };

// The button that Enter presses in a question. A question whose OK destroys data (a
// delete) has Cancel as its default, so that a hasty Enter keeps the data.
enum class DefaultAnswer { Ok, Cancel };

// The program's title: the caption of a message box that names none of its own.
inline const QString kProgramTitle = QStringLiteral("Orvex站长工具箱");

class UiSeamsInterface {
public:
    virtual ~UiSeamsInterface() = default;
    // Message boxes are application-modal but never spin a nested event loop: they
    // return at once and call done on the window thread when the user has answered.
    // A message box with only an OK button; done (may be empty) after OK.
    virtual void message(QWidget* parent, const QString& caption, const QString& text,
                         MessageIcon icon, std::function<void()> done = {}) = 0;
    // A message box with OK and Cancel; done(true) for OK, done(false) for Cancel or close.
    virtual void askOkCancel(QWidget* parent, const QString& caption, const QString& text,
                             MessageIcon icon, std::function<void(bool)> done,
                             DefaultAnswer defaultAnswer = DefaultAnswer::Ok) = 0;
    // Puts plain text on the clipboard; false when it cannot be written.
    virtual bool setClipboardText(const QString& text) = 0;
    // Hands a web address to the desktop's opener; never a shell.
    virtual bool openUrl(const QString& url) = 0;
    // Hands a file to the desktop's program for its kind (a workbook to the spreadsheet
    // program). Returns at once; done (may be empty) runs later on the window thread
    // with true when a program took the file, false when none could.
    virtual void openFile(const QString& path, std::function<void(bool)> done) = 0;
};

// The seams in use (the real desktop ones unless a test installed others).
UiSeamsInterface& UiSeams();
// Installs seams (not owned; nullptr restores the real ones).
void SetUiSeams(UiSeamsInterface* seams);

// The desktop's openFile: runs xdg-open PATH (found on PATH; no shell) beside the
// window and judges by its exit status, not by its start: xdg-open starts whenever it
// is installed, and only its status says whether a program took the file. The window
// thread never waits for it; done runs when it has ended (at once, queued, when
// there is no xdg-open).
void OpenWithDesktopOpener(const QString& path, std::function<void(bool)> done);

}  // namespace orvex
