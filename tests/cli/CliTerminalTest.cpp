// The readable output of orvex-cli goes to a terminal, which acts on the control
// characters in it: ESC ] 0 ; … BEL sets the window title, ESC [2J clears the screen.
// A page, a hand-edited history or an update file holding them reaches the terminal
// only as visible escapes; --json escapes them its own way already.

#include "CliQueryFixture.h"
#include "core/base/TextCodec.h"

namespace orvex::test {
namespace {

const QString kHostileText = QString::fromUtf16(u"\u001b]0;pwned\u0007\u001b[2J");
const QString kShown = QStringLiteral("\\e]0;pwned\\x07\\e[2J");

// Bytes a terminal would act on: C0 but LF, TAB and the CR of CR LF, DEL, and (withC1) the C1
// controls as UTF-8 writes them (C2 80 to C2 9F), which JSON may hold as they are.
std::string ControlBytesIn(const QByteArray& out, bool withC1 = true) {
    std::string found;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        const bool c1 = c == 0xC2 && i + 1 < out.size() &&
                        static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(out[i + 1]) <= 0x9F;
        const bool crlf = c == '\r' && i + 1 < out.size() && out[i + 1] == '\n';
        if ((c < 0x20 && c != '\n' && c != '\t' && !crlf) || (withC1 && (c == 0x7F || c1)))
            found += std::to_string(int(c)) + " at " + std::to_string(i) + "; ";
    }
    return found;
}

class CliTerminal : public CliQueryFixture {
protected:
    void SetUp() override {
        CliQueryFixture::SetUp();
        Endpoints ep = servers.endpoints();
        ep.hosts[std::size_t(Endpoint::Update)] = update.hostPort();
        writeFile(QStringLiteral("endpoints.ini"), servers.endpointsIni(ep));
    }
    LoopbackServer update;
};

TEST_F(CliTerminal, ReadableOutputShowsControlCharactersAsEscapes) {
    // A result page whose value holds them (and a C1 CSI), a history edited by hand, an
    // update file.
    serveDomain(kDomain, 1);
    const ExpectedProbe& bing = ExpectedProbeFor(Slot::BingIndexed);
    servers.at(bing.endpoint)
        .page(Target(bing), "<html><head><meta charset=\"utf-8\"></head><body>" +
                                QByteArray(bing.start) + kHostileText.toUtf8() + "\xc2\x9b" + "12" +
                                bing.end + "</body></html>");
    writeFile(QStringLiteral("history.txt"), "[a.example]\r\n2011-2-25=" + EncodeGbk(kHostileText) +
                                                 "/1|2/3|X/X|X/X|X/X|X/X|X/X|" +
                                                 EncodeGbk(kHostileText) + "\r\n");
    // A newer version with a note after it, which the question shows as it is.
    update.page("/tamsel/shenji.txt", "9.0 " + EncodeGbk(kHostileText), 200, "text/plain");

    struct Case {
        const char* what;
        QStringList args;
        bool showsEscapes;  // the value reaches the output as it is (not only its number)
    };
    const Case cases[] = {
        {"query", {QStringLiteral("query"), kDomain}, false},
        {"history show", {QStringLiteral("history"), QStringLiteral("show"), kDomain}, true},
        // A first line that is not a version number is never offered, so the text
        // reaches neither output; its reason on stderr must still be clean.
        {"update-check", {QStringLiteral("update-check")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(ControlBytesIn(r.out), "") << r.out.toStdString();
        EXPECT_EQ(ControlBytesIn(r.err), "") << r.err.toStdString();
        if (c.showsEscapes)
            EXPECT_TRUE(QString::fromUtf8(r.out).contains(kShown)) << r.out.toStdString();
        // The document of --json holds the characters themselves, as JSON escapes them.
        const CliResult json = cli(QStringList(c.args) << QStringLiteral("--json"));
        EXPECT_EQ(ControlBytesIn(json.out, false), "") << json.out.toStdString();
        if (c.showsEscapes)
            EXPECT_TRUE(json.out.contains("\\u001b]0;pwned\\u0007")) << json.out.toStdString();
    }
}

}  // namespace
}  // namespace orvex::test
