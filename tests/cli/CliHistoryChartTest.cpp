// orvex-cli history chart: the history window's trend chart drawn into a PNG or SVG file
// without a display.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <QtEndian>

#include "support/CliHomeTest.h"
#include "support/CliRunner.h"
#include "support/HistoryExample.h"

namespace orvex::test {
namespace {

QStringList Words(std::initializer_list<QString> words) { return QStringList(words); }
QString W(const char* utf8) { return QString::fromUtf8(utf8); }

// The width and height a PNG file's header gives; (0, 0) when it is no PNG.
QSize PngSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    return QSize(int(qFromBigEndian<quint32>(head.constData() + 16)),
                 int(qFromBigEndian<quint32>(head.constData() + 20)));
}

class CliHistoryChart : public CliHomeTest {
protected:
    void SetUp() override {
        CliHomeTest::SetUp();
        put(kWorkedExampleFile);
    }
};

TEST_F(CliHistoryChart, DrawsAPngOfTheDefaultOrTheAskedSizeAndCountsItsPoints) {
    const QString png = file("shop.png");
    const CliResult r = run(Words({W("history"), W("chart"), W("shop.example"), png, W("--json")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two days: seven engines with a number on both (Yahoo has "X"), and the Alexa rank.
    EXPECT_EQ(r.json().object(),
              QJsonObject({{QStringLiteral("file"), png}, {QStringLiteral("points"), 16}}));
    EXPECT_EQ(PngSize(png), QSize(1000, 420));
    EXPECT_GT(QFileInfo(png).size(), 2000);

    // Options stand anywhere after the command.
    const QString small = file("small.png");
    const CliResult sized =
        run(Words({W("history"), W("--width"), W("640"), W("chart"), W("shop.example"), small,
                   W("--height"), W("300"), W("--backlinks"), W("--json")}));
    ASSERT_EQ(sized.exitCode, 0) << sized.err.toStdString();
    EXPECT_EQ(sized.json().object()[u"points"].toInt(), 16);
    EXPECT_EQ(PngSize(small), QSize(640, 300));
    EXPECT_EQ(history(), kWorkedExampleFile);  // drawing reads and never writes the history

    const CliResult plain =
        run(Words({W("history"), W("chart"), W("blog.example"), file("blog.png")}));
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, (file("blog.png") + W(": 8 points over 1 days\n")).toUtf8());
}

TEST_F(CliHistoryChart, DrawsAnSvgInPixels) {
    const QString svg = file("shop.SVG");
    const CliResult r = run(Words(
        {W("history"), W("chart"), W("shop.example"), svg, W("--width"), W("800"), W("--json")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml"));
    EXPECT_TRUE(bytes.contains("<svg width=\"800\" height=\"420\""))
        << bytes.left(300).toStdString();
}

TEST_F(CliHistoryChart, NeedsNoDisplayWhateverThePlatformAskedFor) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    const QString png = file("nodisplay.png");
    p.start(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"),
            {QStringLiteral("--home"), m_home.path(), W("history"), W("chart"), W("shop.example"),
             png});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(PngSize(png), QSize(1000, 420));
}

TEST_F(CliHistoryChart, LinesWithoutADateAndUnknownDomainsDrawNothing) {
    put("[a.example]\r\n"
        "2011-2-24=100/1|X/X|X/X|X/X|X/X|X/X|X/X|X\r\n"
        "note=100/1|1/1|1/1|1/1|1/1|1/1|1/1|1\r\n"
        "2011-2-31=100/1|1/1|1/1|1/1|1/1|1/1|1/1|1\r\n");
    const CliResult r = run(Words({W("history"), W("chart"), W("a.example"), file("a.png")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (file("a.png") +
                      W(": 1 points over 1 days (2 lines left out: their dates cannot be read)\n"))
                         .toUtf8());

    const CliResult none =
        run(Words({W("history"), W("chart"), W("b.example"), file("b.png"), W("--json")}));
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.json().object()[u"points"].toInt(), 0);
    EXPECT_EQ(PngSize(file("b.png")), QSize(1000, 420));
}

TEST_F(CliHistoryChart, UsageErrorsExitTwoAndFileErrorsOneNamingTheFile) {
    const QString png = file("u.png");
    for (const QStringList& args : {
             Words({W("history"), W("chart")}),
             Words({W("history"), W("chart"), W("shop.example")}),
             Words({W("history"), W("chart"), W("shop.example"), png, W("extra")}),
             Words({W("history"), W("chart"), W("shop.example"), file("u.jpg")}),
             Words({W("history"), W("chart"), W("shop.example"), QString()}),
             Words({W("history"), W("chart"), W("shop.example"), png, W("--width"), W("abc")}),
             Words({W("history"), W("chart"), W("shop.example"), png, W("--width"), W("199")}),
             Words({W("history"), W("chart"), W("shop.example"), png, W("--height"), W("8001")}),
             Words({W("history"), W("chart"), W("shop.example"), png, W("--width")}),
             Words({W("history"), W("show"), W("shop.example"), W("--width"), W("500")}),
             Words({W("history"), W("--backlinks")}),
         }) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(u' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(png));

    const QString unwritable = file("no/such/dir/u.png");
    const CliResult r =
        run(Words({W("history"), W("chart"), W("shop.example"), unwritable, W("--json")}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(unwritable)) << r.err.toStdString();

    // A history that cannot be read (a directory): the message names it.
    ASSERT_TRUE(QFile::remove(file("history.txt")));
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("history.txt")));
    const CliResult unread =
        run(Words({W("history"), W("chart"), W("shop.example"), png, W("--json")}));
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_TRUE(unread.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(unread.err).contains(file("history.txt")))
        << unread.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
}

}  // namespace
}  // namespace orvex::test
