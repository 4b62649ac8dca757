#pragma once
// The domain list window: the saved list, one entry per line; the save writes
// config.ini and emits saved(), after which the main window reloads its address list.
//
// Threads: the stored list is read and written on the file thread (RunSerial), so a
// slow disk never freezes the window; the editor and the save button wait until the
// list has been read. The window is application-modal and deletes itself when closed,
// so create it with new and show() it.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvex {

class DomainListWindow : public QWidget {
    Q_OBJECT
public:
    explicit DomainListWindow(const QString& dataDir, QWidget* parent = nullptr);

    // true once the stored list has been read into the editor.
    bool loaded() const { return m_loaded; }

    // The first window of a run is made topmost, later ones are not; tests start a
    // fresh "run" with this.
    static void ResetTopmostForTesting();

Q_SIGNALS:
    // The save ran (whether or not the write succeeded); the window closes after it.
    void saved();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showStoredValue(const QString& value);
    void save();

    QString m_dataDir;
    bool m_loaded = false;
    bool m_saving = false;
    QLabel* m_banner = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_saveButton = nullptr;
};

}  // namespace orvex
