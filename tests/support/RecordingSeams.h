#pragma once
// The UI seams of window tests: records every message box, clipboard write and opened
// URL; questions take the next preset answer, then answerOk. Installed for the
// lifetime of the object.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <vector>

#include "gui/kit/UiSeams.h"

namespace orvex::test {

struct ShownBox {
    QString caption;
    QString text;
    MessageIcon icon;
    bool question;
    DefaultAnswer defaultAnswer = DefaultAnswer::Ok;  // of a question
};

class RecordingSeams final : public UiSeamsInterface {
public:
    RecordingSeams() { SetUiSeams(this); }
    ~RecordingSeams() override { SetUiSeams(nullptr); }
    RecordingSeams(const RecordingSeams&) = delete;
    RecordingSeams& operator=(const RecordingSeams&) = delete;

    void message(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                 std::function<void()> done) override {
        boxes.push_back({caption, text, icon, false});
        messages.push_back(boxes.back());
        if (done) done();
    }
    void askOkCancel(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                     std::function<void(bool)> done, DefaultAnswer defaultAnswer) override {
        boxes.push_back({caption, text, icon, true, defaultAnswer});
        questions.push_back(boxes.back());
        bool answer = answerOk;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (done) done(answer);
    }
    bool setClipboardText(const QString& text) override {
        clipboardWrites.append(text);
        if (clipboardWorks) clipboard = text;
        return clipboardWorks;
    }
    bool openUrl(const QString& url) override {
        opened.append(url);
        return opens;
    }
    // A file is recorded as its file URL among the opened addresses, and in openedFiles.
    void openFile(const QString& path, std::function<void(bool)> done) override {
        opened.append(QUrl::fromLocalFile(path).toString());
        openedFiles.append(path);
        if (fileOpener)
            fileOpener(path, std::move(done));
        else if (done)
            done(opens);
    }

    // What the program asked and did, in order.
    std::vector<ShownBox> boxes;      // every box
    std::vector<ShownBox> messages;   // the OK-only boxes
    std::vector<ShownBox> questions;  // the OK/Cancel boxes
    QStringList clipboardWrites;
    QString clipboard;  // the last text the clipboard took
    QStringList opened;
    QStringList openedFiles;

    // How the desktop answers.
    std::deque<bool> answers;  // the next answers to questions
    bool answerOk = false;     // when no preset answer is left
    bool clipboardWorks = true;
    bool opens = true;
    // When set, files go to it instead of being answered with opens at once (a test
    // hands them to the desktop's opener, OpenWithDesktopOpener, with a fake xdg-open).
    std::function<void(const QString&, std::function<void(bool)>)> fileOpener;
};

}  // namespace orvex::test
