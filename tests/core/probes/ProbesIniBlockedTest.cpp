// Verification signatures: the built-in table and probes.ini's [blocked] section.

#include "core/probes/ProbesIniBlocked.h"

#include "core/base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(VerificationSignatures, BuiltInForTheThreeKnownPages) {
    const SignatureTable& table = BuiltInSignatures();
    for (Endpoint e : {Endpoint::Baidu, Endpoint::Google, Endpoint::Sogou})
        EXPECT_FALSE(table[std::size_t(e)].isEmpty()) << EndpointKey(e);
    EXPECT_TRUE(table[std::size_t(Endpoint::Baidu)].contains(U("<title>百度安全验证</title>")));
    EXPECT_TRUE(table[std::size_t(Endpoint::Bing)].isEmpty());
    // None of them is something a result page prints: no marker of any probe holds one.
    for (const QStringList& list : table)
        for (const QString& s : list) EXPECT_GE(s.size(), 8) << s.toStdString();
}

struct BlockedCase {
    const char* name;
    const char* text;
    Endpoint endpoint;
    QStringList expected;
};

TEST(ProbesIniBlocked, Section) {
    const BlockedCase cases[] = {
        {"one text", "[blocked]\nbing=请输入验证码", Endpoint::Bing, {U("请输入验证码")}},
        {"several, blanks dropped", "[blocked]\r\n  bing =  a验证 | b验证|  c  \r\n", Endpoint::Bing,
         {U("a验证"), U("b验证"), U("c")}},
        {"quotes keep blanks", "[blocked]\nyahoo=\" 验证 \"|x", Endpoint::Yahoo, {U(" 验证 "), U("x")}},
        {"empty texts ignored", "[blocked]\nsoso=||a||", Endpoint::Soso, {U("a")}},
        {"key case-insensitive, section too", "[ BLOCKED ]\nBaidu=x", Endpoint::Baidu, {U("x")}},
        {"other sections ignored", "[bing_indexed]\nstart=x\n[blocked]\nbing=y\n[hosts]\nbing=z", Endpoint::Bing, {U("y")}},
        {"comments", "[blocked]\n;bing=no\n#bing=no\nbing=yes", Endpoint::Bing, {U("yes")}},
        {"twice: both kept once", "[blocked]\nbing=a|b\nbing=b|c", Endpoint::Bing, {U("a"), U("b"), U("c")}},
        {"no section", "bing=a", Endpoint::Bing, {}},
        {"unknown key", "[blocked]\nnotanengine=a", Endpoint::Bing, {}},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseBlockedSection(U(c.text))[std::size_t(c.endpoint)], c.expected);
    }
}

TEST(ProbesIniBlocked, FileInTheDataDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No file: nothing added.
    for (const QStringList& list : ReadBlockedSignatures(dir.path())) EXPECT_TRUE(list.isEmpty());

    auto write = [&](const QByteArray& bytes) {
        QFile f(dir.filePath(QStringLiteral("probes.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QByteArray("\xEF\xBB\xBF[blocked]\r\nbing=") + U("访问异常").toUtf8() + "\r\n");
    EXPECT_EQ(ReadBlockedSignatures(dir.path())[std::size_t(Endpoint::Bing)], QStringList{U("访问异常")});
    write("[blocked]\r\nbing=" + EncodeGbk(U("访问异常")) + "\r\n");   // not UTF-8: GBK
    EXPECT_EQ(ReadBlockedSignatures(dir.path())[std::size_t(Endpoint::Bing)], QStringList{U("访问异常")});

    // Installed for the process: added to the built-in texts, not replacing them.
    LoadBlockedSignatures(dir.path());
    const SignatureTable active = ActiveSignatures();
    EXPECT_TRUE(active[std::size_t(Endpoint::Bing)].contains(U("访问异常")));
    EXPECT_EQ(active[std::size_t(Endpoint::Baidu)], BuiltInSignatures()[std::size_t(Endpoint::Baidu)]);
    SetExtraSignatures({});
    EXPECT_TRUE(ActiveSignatures()[std::size_t(Endpoint::Bing)].isEmpty());

    // A directory in its place reads as no file.
    QFile::remove(dir.filePath(QStringLiteral("probes.ini")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("probes.ini")));
    for (const QStringList& list : ReadBlockedSignatures(dir.path())) EXPECT_TRUE(list.isEmpty());
}

}  // namespace
}  // namespace orvex
