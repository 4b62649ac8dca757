// The history window's export as a user meets it: the workbook lands in the documents
// folder under the domain and the day, never over an older one, nothing stays in the
// temporary directory, and when no program takes the workbook (the opener's exit
// status says so) one message tells where it is.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

#include "core/base/DateText.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "gui/history/HistoryWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/GridTexts.h"
#include "support/HistoryExample.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"
#include "support/ScopedEnv.h"
#include "support/WorkbookReader.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QDateTime kToday(QDate(2026, 12, 23), QTime(10, 0, 0));

bool WriteText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// A home of its own (no user-dirs.dirs of the machine's user, no real ~/Documents), a
// temporary directory of its own and today's date fixed.
class HistoryExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid() && m_config.isValid() && m_tmp.isValid() && m_data.isValid());
        SetClockForTesting([] { return kToday; });
        m_seams.answerOk = true;
        ASSERT_TRUE(WriteText(m_data.path() + QStringLiteral("/history.txt"), kWorkedExampleFile));
    }
    void TearDown() override {
        delete m_window.data();
        settle();
        SetClockForTesting({});
    }
    void settle() {
        bool done = false;
        RunSerial([&done] { PostTo(qApp, [&done] { done = true; }); });
        ASSERT_TRUE(WaitUntil([&] { return done; }));
    }
    HistoryWindow* open() {
        m_window = new HistoryWindow(m_data.path());
        m_window->show();
        settle();
        return m_window;
    }
    QTableWidget* grid() const { return m_window->findChild<QTableWidget*>(QStringLiteral("MS1")); }
    QComboBox* domainList() const {
        return m_window->findChild<QComboBox*>(QStringLiteral("Combo1"));
    }
    // Runs ExportToExcel on the window's table and waits for its end; its result.
    bool exportTable(const QString& domain) {
        std::optional<bool> result;
        ExportToExcel(m_window, GridTexts(grid()), domain, [&](bool ok) { result = ok; });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }
    // Presses "导出" and waits until the workbook has been handed on (or refused).
    void pressExport(qsizetype handedOn) {
        m_window->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        ASSERT_TRUE(WaitUntil(
            [&] { return m_seams.openedFiles.size() == handedOn || !m_seams.messages.empty(); }));
    }
    QString documents() const { return m_home.path() + QStringLiteral("/Documents"); }

    QTemporaryDir m_home;
    QTemporaryDir m_config;
    QTemporaryDir m_tmp;
    QTemporaryDir m_data;
    ScopedEnv m_homeEnv{"HOME", m_home.path()};
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", m_config.path()};
    ScopedEnv m_tmpEnv{"TMPDIR", m_tmp.path()};
    RecordingSeams m_seams;
    QPointer<HistoryWindow> m_window;
};

TEST_F(HistoryExportTest, TheWorkbookGoesToTheDocumentsFolderUnderTheDomainAndTheDay) {
    ASSERT_FALSE(QFileInfo::exists(documents()));
    open();
    ASSERT_EQ(domainList()->currentText(), QStringLiteral("shop.example"));
    pressExport(1);
    EXPECT_TRUE(m_seams.boxes.empty());
    const QString expected = documents() + QStringLiteral("/orvex-shop.example-2026-12-23.xlsx");
    ASSERT_EQ(m_seams.openedFiles, QStringList{expected});  // the folder was made for it
    EXPECT_EQ(QUrl(m_seams.opened[0]).toLocalFile(), expected);
    if (OpenpyxlAvailable()) {
        const std::optional<QJsonObject> book = ReadWorkbook(expected);
        ASSERT_TRUE(book);
        const QJsonObject cells = (*book)[u"cells"].toObject();
        EXPECT_EQ(cells[u"A1"].toObject()[u"value"].toString(), QStringLiteral("0"));
        EXPECT_EQ(cells[u"B1"].toObject()[u"value"].toString(), U("日期"));
        EXPECT_EQ(cells[u"B3"].toObject()[u"value"].toString(), QStringLiteral("2011-2-25"));
        EXPECT_EQ(cells[u"K3"].toObject()[u"value"].toString(), QStringLiteral("799"));
        EXPECT_EQ(cells[u"J3"].toObject()[u"value"].toString(), QStringLiteral("18/3"));
        EXPECT_EQ((*book)[u"max_row"].toInt(), 3);
    }
    // Nothing of it stays in the temporary directory.
    EXPECT_EQ(Entries(m_tmp.path()), QStringList{});

    // The next export of the same table that day keeps the first one, byte for byte.
    const QByteArray first = ReadBytes(expected);
    pressExport(2);
    EXPECT_EQ(m_seams.openedFiles.value(1),
              documents() + QStringLiteral("/orvex-shop.example-2026-12-23 (2).xlsx"));
    EXPECT_EQ(ReadBytes(expected), first);
    // Another domain, another name.
    domainList()->setCurrentIndex(1);
    pressExport(3);
    EXPECT_EQ(m_seams.openedFiles.value(2),
              documents() + QStringLiteral("/orvex-blog.example-2026-12-23.xlsx"));
    EXPECT_EQ(Entries(m_tmp.path()), QStringList{});
}

// "导出" pressed while a table longer than the view is still coming in: the workbook
// holds the whole table, not the rows in so far.
TEST_F(HistoryExportTest, AnExportWhileALongTableFillsHoldsTheWholeTable) {
    if (!OpenpyxlAvailable()) GTEST_SKIP() << "openpyxl is needed to read the workbook back";
    constexpr int kDays = 600;
    ASSERT_TRUE(WriteText(m_data.path() + QStringLiteral("/history.txt"),
                          LongHistorySection("shop.example", kDays, "a")));
    m_window = new HistoryWindow(m_data.path());
    m_window->show();
    WaitForFileThread();
    QCoreApplication::sendPostedEvents();  // the table's texts are in: the rows in view so far
    ASSERT_EQ(grid()->rowCount(), kDays + 1);
    // The fill began at the newest days: the first row is still to come.
    ASSERT_TRUE(!grid()->item(1, 1) || grid()->item(1, 1)->text().isEmpty());
    ASSERT_NE(grid()->item(kDays, 1), nullptr);

    pressExport(1);
    ASSERT_EQ(m_seams.openedFiles.size(), 1);
    const std::optional<QJsonObject> book = ReadWorkbook(m_seams.openedFiles[0]);
    ASSERT_TRUE(book);
    EXPECT_EQ((*book)[u"max_row"].toInt(), kDays + 1);
    const QJsonObject cells = (*book)[u"cells"].toObject();
    const QString last = QString::number(kDays + 1);
    EXPECT_EQ(cells[QStringLiteral("A") + last].toObject()[u"value"].toString(),
              QString::number(kDays));
    EXPECT_EQ(cells[QStringLiteral("B") + last].toObject()[u"value"].toString(),
              QDate(2010, 1, 1).addDays(kDays - 1).toString(QStringLiteral("yyyy-M-d")));
    EXPECT_EQ(cells[QStringLiteral("K") + last].toObject()[u"value"].toString(),
              QStringLiteral("5599a"));
}

TEST_F(HistoryExportTest, TheDocumentsFolderIsTheOneTheUserChose) {
    // A Chinese desktop names it in user-dirs.dirs, as xdg-user-dirs writes it.
    ASSERT_TRUE(WriteText(m_config.path() + QStringLiteral("/user-dirs.dirs"),
                          QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/") + U("文档").toUtf8() + "\"\n"));
    open();
    EXPECT_TRUE(exportTable(QStringLiteral("shop.example")));
    EXPECT_EQ(m_seams.openedFiles,
              QStringList{m_home.path() + U("/文档/orvex-shop.example-2026-12-23.xlsx")});
}

TEST_F(HistoryExportTest, WithoutADocumentsFolderTheWorkbookGoesHome) {
    // A file where the folder would be: the folder cannot be made.
    ASSERT_TRUE(WriteText(documents(), "not a folder"));
    open();
    EXPECT_TRUE(exportTable(QStringLiteral("shop.example")));
    EXPECT_EQ(m_seams.openedFiles,
              QStringList{m_home.path() + QStringLiteral("/orvex-shop.example-2026-12-23.xlsx")});
    EXPECT_EQ(ReadBytes(documents()), QByteArray("not a folder"));
}

TEST_F(HistoryExportTest, AWorkbookNoProgramTakesIsKeptAndOneMessageSaysWhereItIs) {
    open();
    m_seams.opens = false;
    EXPECT_FALSE(exportTable(QStringLiteral("shop.example")));
    const QString path = documents() + QStringLiteral("/orvex-shop.example-2026-12-23.xlsx");
    ASSERT_EQ(m_seams.boxes.size(), 1u);
    EXPECT_EQ(m_seams.boxes[0].caption, U("Orvex站长工具箱"));
    EXPECT_FALSE(m_seams.boxes[0].question);
    EXPECT_TRUE(m_seams.boxes[0].text.contains(path)) << m_seams.boxes[0].text.toStdString();
    EXPECT_EQ(m_seams.boxes[0].text, ExportNotOpenedText(path));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST_F(HistoryExportTest, AWorkbookThatCannotBeWrittenShowsOneMessageAndLeavesNoFile) {
    open();
    // A temporary "directory" that is a file: the workbook's scratch file cannot be
    // made, not even by root.
    const QString notADirectory = m_data.path() + QStringLiteral("/history.txt");
    {
        ScopedEnv tmp("TMPDIR", notADirectory);
        EXPECT_FALSE(exportTable(QStringLiteral("shop.example")));
    }
    ASSERT_EQ(m_seams.boxes.size(), 1u);
    EXPECT_EQ(m_seams.boxes[0].caption, U("Orvex站长工具箱"));
    EXPECT_FALSE(m_seams.boxes[0].text.isEmpty());
    EXPECT_TRUE(m_seams.openedFiles.isEmpty());
    EXPECT_EQ(Entries(documents()), QStringList{});  // the name it had taken is free again
}

// The desktop's opener with a fake xdg-open first on PATH: the verdict is its exit
// status, which comes while the window thread goes on.
class DesktopOpenerTest : public HistoryExportTest {
protected:
    // An xdg-open that records its argument, waits until the test lets it go, then
    // ends with status.
    void installOpener(int status) {
        const QString script = m_bin.path() + QStringLiteral("/xdg-open");
        const QByteArray text =
            "#!/bin/sh\n"
            "printf '%s' \"$1\" > \"" +
            QFile::encodeName(argumentFile()) +
            "\"\n"
            "while [ ! -e \"" +
            QFile::encodeName(goFile()) +
            "\" ]; do sleep 0.02; done\n"
            "exit " +
            QByteArray::number(status) + "\n";
        ASSERT_TRUE(WriteText(script, text));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString argumentFile() const { return m_bin.path() + QStringLiteral("/argument"); }
    QString goFile() const { return m_bin.path() + QStringLiteral("/go"); }

    QTemporaryDir m_bin;
    ScopedEnv m_path{"PATH", m_bin.path() + u':' + qEnvironmentVariable("PATH")};
};

TEST_F(DesktopOpenerTest, TheVerdictIsTheOpenersExitStatusNotItsStart) {
    struct Case {
        int status;
        bool opened;
    };
    for (const Case c : {Case{0, true}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.status);
        QFile::remove(goFile());
        QFile::remove(argumentFile());
        installOpener(c.status);
        std::optional<bool> verdict;
        OpenWithDesktopOpener(QStringLiteral("/some where/a.xlsx"),
                              [&](bool opened) { verdict = opened; });
        // It has started and got the file as one argument, and the window thread is
        // not waiting for it: this loop runs while it does.
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(argumentFile()); }));
        ASSERT_TRUE(WaitUntil([&] { return ReadBytes(argumentFile()) == "/some where/a.xlsx"; }));
        EXPECT_FALSE(verdict.has_value());
        ASSERT_TRUE(WriteText(goFile(), ""));
        ASSERT_TRUE(WaitUntil([&] { return verdict.has_value(); }));
        EXPECT_EQ(*verdict, c.opened);
    }
}

TEST_F(DesktopOpenerTest, NoOpenerAtAllIsNoProgram) {
    ScopedEnv path("PATH", m_bin.path());  // and no xdg-open in it
    std::optional<bool> verdict;
    OpenWithDesktopOpener(QStringLiteral("/a.xlsx"), [&](bool opened) { verdict = opened; });
    EXPECT_FALSE(verdict.has_value());  // never from inside the call
    ASSERT_TRUE(WaitUntil([&] { return verdict.has_value(); }));
    EXPECT_FALSE(*verdict);
}

TEST_F(DesktopOpenerTest, AnOpenerThatFailsLeadsToTheMessageWithTheWorkbooksPlace) {
    installOpener(3);
    ASSERT_TRUE(WriteText(goFile(), ""));
    m_seams.fileOpener = [](const QString& path, std::function<void(bool)> done) {
        OpenWithDesktopOpener(path, std::move(done));
    };
    open();
    EXPECT_FALSE(exportTable(QStringLiteral("shop.example")));
    const QString path = documents() + QStringLiteral("/orvex-shop.example-2026-12-23.xlsx");
    EXPECT_EQ(ReadBytes(argumentFile()), QFile::encodeName(path));
    ASSERT_EQ(m_seams.boxes.size(), 1u);
    EXPECT_EQ(m_seams.boxes[0].text, ExportNotOpenedText(path));
    EXPECT_TRUE(QFileInfo(path).isFile());

    // And with an opener that takes it, no message.
    installOpener(0);
    m_seams.boxes.clear();
    EXPECT_TRUE(exportTable(QStringLiteral("shop.example")));
    EXPECT_TRUE(m_seams.boxes.empty());
}

}  // namespace
}  // namespace orvex::test
