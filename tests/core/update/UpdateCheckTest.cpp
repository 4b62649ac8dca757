// The update check's decision: the first CR LF piece of an HTTP 200 answer against the
// own version, and every answer that cannot be a version refused as a failure.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "core/base/TextCodec.h"
#include "core/update/UpdateCheck.h"
#include "support/LoopbackServer.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct TextCase {
    const char* file;
    UpdateState state;
    const char* version;
};

TEST(CheckForUpdate, FirstCrLfPieceAgainstTheOwnVersion) {
    ASSERT_EQ(OwnVersionText(), QStringLiteral("8.8"));
    const TextCase cases[] = {
        {"8.8", UpdateState::Current, "8.8"},
        {"8.8\r\n9.0\r\nnotes", UpdateState::Current, "8.8"},
        {"8.8 \r\n", UpdateState::Current, "8.8 "},  // shown as it is, compared without blanks
        {" 8.8", UpdateState::Current, " 8.8"},
        {"8.8\r", UpdateState::Current, "8.8\r"},
        {"8.8.0", UpdateState::Current, "8.8.0"},
        {"V8.8", UpdateState::Current, "V8.8"},
        {"8.7\r\n", UpdateState::Current, "8.7"},  // an older version is no update
        {"6.0", UpdateState::Current, "6.0"},
        {"8", UpdateState::Current, "8"},
        {"9.0", UpdateState::Offer, "9.0"},
        {"8.10", UpdateState::Offer, "8.10"},  // numbers: 10 comes after 8
        {"8.8.1", UpdateState::Offer, "8.8.1"},
        {"v10", UpdateState::Offer, "v10"},
        // No version: nothing, an empty first line, markup, a line longer than 32, a
        // text that is no version number (bare line feeds make one piece of the file).
        {"", UpdateState::Failed, ""},
        {"\r\n9.0", UpdateState::Failed, ""},
        {"<html>Not Found</html>", UpdateState::Failed, ""},
        {"9.0 <b>new</b>\r\n", UpdateState::Failed, ""},
        {"a > b", UpdateState::Failed, ""},
        {"123456789012345678901234567890123\r\n", UpdateState::Failed, ""},
        {"8.8\n9.0\n", UpdateState::Failed, ""},
        {"新版9", UpdateState::Failed, ""},
        {"9.", UpdateState::Failed, ""},
        {"9..1", UpdateState::Failed, ""},
        {"9.0-beta", UpdateState::Failed, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.file);
        const UpdateOffer r = CheckForUpdate(U(c.file));
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.offer, c.state == UpdateState::Offer);
        EXPECT_EQ(r.version, U(c.version));
        EXPECT_EQ(r.reason.isEmpty(), c.state != UpdateState::Failed);
    }
    EXPECT_EQ(UpdateStateName(UpdateState::Offer), QStringLiteral("offer"));
    EXPECT_EQ(UpdateStateName(UpdateState::Current), QStringLiteral("current"));
    EXPECT_EQ(UpdateStateName(UpdateState::Failed), QStringLiteral("failed"));
}

TEST(CheckForUpdate, VersionsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"8.8", "8.8", 0},
        {"8.8.0", "8.8", 0},
        {"8.10", "8.9", 1},
        {"8.9", "8.10", -1},
        {"10.0", "9.99", 1},
        {"6.0", "8.8", -1},
        {"V9", "8.8", 1},
        {" 8.8 ", "8.8", 0},
        {"08.8", "8.8", 0},
        {"8.8.1", "8.8", 1},
        {"8", "8.0.1", -1},
        {"9.0 (2026-12)", "8.8", 1},
        {"8.8\tnotes", "8.8", 0},
        {"9.0-beta", "8.8", std::nullopt},
        {"", "8.8", std::nullopt},
        {"8.x", "8.8", std::nullopt},
        {"8.8", "abc", std::nullopt},
        {"1234567890", "8.8", std::nullopt},  // more digits than a part may hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareVersions(U(c.a), U(c.b)), c.order);
    }
}

TEST(CheckForUpdate, OnlyAnHttp200AnswerCanOffer) {
    struct Case {
        FetchResult answer;
        UpdateState state;
    };
    FetchResult ok{true, QByteArray("9.0\r\n")};
    ok.httpStatus = 200;
    FetchResult notFound = ok;
    notFound.httpStatus = 404;
    FetchResult serverError = ok;
    serverError.httpStatus = 500;
    FetchResult redirect = ok;  // a 3xx that was not followed
    redirect.httpStatus = 302;
    FetchResult dead;
    dead.error = FetchError::ConnectFailed;
    const Case cases[] = {
        {ok, UpdateState::Offer},           {notFound, UpdateState::Failed},
        {serverError, UpdateState::Failed}, {redirect, UpdateState::Failed},
        {dead, UpdateState::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.httpStatus);
        const UpdateOffer r = CheckUpdateAnswer(c.answer);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.offer, c.state == UpdateState::Offer);
    }
    EXPECT_EQ(CheckUpdateAnswer(serverError).reason, U("更新服务器返回 HTTP 500，不是版本信息"));
    EXPECT_EQ(CheckUpdateAnswer(dead).reason, U("更新服务器无法连接"));
}

TEST(CheckForUpdate, AHugeAnswerIsRefusedQuicklyAndNeverCopiedWhole) {
    // 3 MB of one line: the check looks at no more than the bound of a value.
    const QString huge = QString(3 * 1024 * 1024, QLatin1Char('9'));
    const UpdateOffer r = CheckForUpdate(huge);
    EXPECT_EQ(r.state, UpdateState::Failed);
    EXPECT_TRUE(r.version.isEmpty());
    EXPECT_LT(r.reason.size(), 100);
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

TEST(FetchUpdateOffer, AgainstAnUpdateServer) {
    test::LoopbackServer server;
    Endpoints e = Endpoints::Defaults();
    e.hosts[std::size_t(Endpoint::Update)] = server.hostPort();
    auto check = [&] {
        UpdateOffer r;
        std::thread t([&] { r = FetchUpdateOffer(e); });
        t.join();
        return r;
    };
    server.page("/tamsel/shenji.txt", EncodeGbk(U("9.0\r\n更新说明")), 200, "text/plain");
    EXPECT_EQ(check().version, QStringLiteral("9.0"));
    server.page("/tamsel/shenji.txt", "<html><head><title>Error</title></head></html>", 500);
    EXPECT_EQ(check().state, UpdateState::Failed);
    server.page("/tamsel/shenji.txt", "9.0", 503);
    EXPECT_EQ(check().state, UpdateState::Failed);
}

}  // namespace
}  // namespace orvex
