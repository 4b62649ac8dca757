// The decision of the update check on the fetched update file, and its texts.

#include "core/windows/UpdateCheck.h"

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(CheckForUpdate, FirstCrLfPieceAgainstTheOwnVersion) {
    struct Case {
        const char* file;
        bool offer;
        const char* version;
    };
    const Case cases[] = {
        {"8.8", false, "8.8"},
        {"8.8\r\n9.0\r\nnotes", false, "8.8"},
        {"8.8 \r\n", true, "8.8 "},            // nothing is trimmed
        {" 8.8", true, " 8.8"},
        {"8.8\n9.0\n", true, "8.8\n9.0\n"},    // bare line feeds: one piece
        {"8.8\r", true, "8.8\r"},
        {"8.7\r\n", true, "8.7"},              // an older version is offered as well
        {"9.0", true, "9.0"},
        {"8.80", true, "8.80"},                // text, not a number
        {"V8.8", true, "V8.8"},
        {"", false, ""},
        {"\r\n9.0", false, ""},                // empty first line: no message
        {"<html>Not Found</html>", true, "<html>Not Found</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const UpdateOffer r = CheckForUpdate(U(c.file));
        EXPECT_EQ(r.offer, c.offer);
        EXPECT_EQ(r.version, U(c.version));
    }
}

TEST(CheckForUpdate, AddressesQuestionAndVersion) {
    Endpoints e = Endpoints::Defaults();
    e.hosts[std::size_t(Endpoint::Update)] = QStringLiteral("upd.test:8080");
    EXPECT_EQ(UpdateFileUrl(e), QStringLiteral("http://upd.test:8080/tamsel/shenji.txt"));
    EXPECT_EQ(DownloadPageUrl(e), QStringLiteral("http://upd.test:8080/tamsel/"));
    EXPECT_EQ(OwnVersionText(), QStringLiteral("8.8"));
    EXPECT_EQ(UpdateQuestionText(QStringLiteral("9.1")), U("最新版本Orvex站长9.1，是否更新？"));
    EXPECT_EQ(UpdateQuestionCaption(), U("发现最新版本"));
}

}  // namespace
}  // namespace orvex::test
