// Address texts that cannot be a domain: refused by the check the query start calls,
// and by the daily save itself, which never makes a section header of one.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/base/AddressText.h"
#include "core/base/DateText.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"

namespace orvex {
namespace {

struct AddressCase {
    const char* name;
    QString text;
    qsizetype refusedAt;  // -1: may be queried
};

const AddressCase kCases[] = {
    {"plain", QStringLiteral("a.example"), -1},
    {"empty", QString(), -1},
    {"blanks_and_punctuation", QStringLiteral(" a.example/path?q=1#x "), -1},
    {"chinese", QString::fromUtf8("站长.中国"), -1},
    {"hangul", QString::fromUtf8("한국.kr"), -1},
    {"emoji", QString::fromUtf8("😀.example"), -1},
    {"forged_section", QStringLiteral("a.example\n[evil.example]\n2026-12-23=0/0"), 9},
    {"forged_section_crlf", QStringLiteral("a.example\r\n[evil.example]\r\n2026-12-23=0/0"), 9},
    {"cr", QStringLiteral("a.example\r"), 9},
    {"lf_first", QStringLiteral("\na.example"), 0},
    {"tab", QStringLiteral("a\t.example"), 1},
    {"nul", QString(QStringLiteral("a.exa") + QChar(u'\0') + QStringLiteral("mple")), 5},
    {"escape", QStringLiteral("a\x1B[31m.example"), 1},
    {"delete", QStringLiteral("a\x7F.example"), 1},
    {"c1_next_line", QString(QStringLiteral("a") + QChar(0x85) + QStringLiteral(".example")), 1},
    {"line_separator", QString(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("[evil]")), 1},
    {"paragraph_separator", QString(QStringLiteral("a.example") + QChar(0x2029)), 9},
    {"lone_high_surrogate", QString(QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")), 1},
    {"lone_low_surrogate", QString(QStringLiteral("a") + QChar(0xDC81) + QStringLiteral("[b]")), 1},
};

class AddressTextTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTextTest, CheckAndSaveAgree) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(FirstRefusedAddressChar(c.text), c.refusedAt);
    EXPECT_EQ(IsQueryableAddress(c.text), c.refusedAt < 0);

    // The save: a refused text leaves the file as it was and says why; an accepted one
    // gets exactly one section of its own.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    SetClockForTesting([] { return QDateTime(QDate(2011, 2, 25), QTime(10, 0)); });
    const QByteArray before = "[keep.example]\r\n2011-2-24=1\r\n";
    {
        QFile f(HistoryPath(home.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    SiteMetrics metrics;
    for (auto& v : metrics) v = QStringLiteral("0");
    const FileResult saved = SaveHistory(home.path(), c.text, metrics);
    SetClockForTesting({});
    QFile f(HistoryPath(home.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    const FileValue<QString> text = reference::ReadHistoryText(home.path());
    ASSERT_TRUE(text);
    const QStringList domains = reference::ListHistoryDomains(*text);
    if (c.refusedAt >= 0) {
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().reason, AddressRefusalMessage());
        EXPECT_TRUE(saved.message().contains(HistoryPath(home.path())));
        EXPECT_EQ(after, before);
        EXPECT_FALSE(domains.contains(QStringLiteral("evil.example")));
    } else {
        ASSERT_TRUE(saved) << saved.message().toStdString();
        EXPECT_EQ(domains.count(c.text), 1);
        EXPECT_EQ(reference::DomainHistoryRows(*text, c.text).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AddressTextTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AddressCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AddressTextTest, MessageIsChineseAndNamesTheCharacters) {
    const QString m = AddressRefusalMessage();
    EXPECT_TRUE(m.contains(QString::fromUtf8("换行")));
    EXPECT_TRUE(m.contains(QString::fromUtf8("制表符")));
    EXPECT_TRUE(m.contains(QString::fromUtf8("控制字符")));
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

TEST(DomainOfAddress, AWebAddressGivesItsHostAndADomainStaysAsItIs) {
    struct Case {
        const char* typed;
        const char* domain;
    };
    const Case cases[] = {
        {"https://www.example.com/path", "www.example.com"},
        {"http://a.example", "a.example"},
        {"http://a.example?q=1", "a.example"},
        {"http://a.example#top", "a.example"},
        {"https://user:secret@a.example:8443/x", "a.example"},
        {"http://[::1]:8080/x", "[::1]"},
        {"  https://a.example/  ", "a.example"},
        {"hTTps://A.example/", "A.example"},  // the host as typed: sections compare exactly
        {"a.example", "a.example"},
        {"a.example/path", "a.example/path"},  // no scheme: no web address
        {" a.example ", " a.example "},
        {"://a.example", "://a.example"},
        {"1http://a.example", "1http://a.example"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DomainOfAddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.domain));
    }
}

}  // namespace
}  // namespace orvex
