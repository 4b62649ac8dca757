#pragma once
// UiSeams for window tests: records every message box, clipboard write and opened
// URL; questions are answered with a preset answer. Installed for the lifetime of the
// object.

#include "app/UiSeams.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvex::test {

struct ShownBox {
    QString caption;
    QString text;
    MessageIcon icon;
    bool question;
};

class RecordingSeams final : public UiSeamsInterface {
public:
    RecordingSeams() { SetUiSeams(this); }
    ~RecordingSeams() override { SetUiSeams(nullptr); }

    void message(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                 std::function<void()> done) override {
        boxes.push_back({caption, text, icon, false});
        if (done) done();
    }
    void askOkCancel(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                     std::function<void(bool)> done) override {
        boxes.push_back({caption, text, icon, true});
        if (done) done(answerOk);
    }
    bool setClipboardText(const QString& text) override {
        clipboardWrites.append(text);
        return clipboardWorks;
    }
    bool openUrl(const QString& url) override {
        opened.append(url);
        return true;
    }

    bool answerOk = false;
    bool clipboardWorks = true;
    std::vector<ShownBox> boxes;
    QStringList clipboardWrites;
    QStringList opened;
};

}  // namespace orvex::test
