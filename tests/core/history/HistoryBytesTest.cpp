// The history worked on as bytes (HistoryBytes.h) against the text operations on the
// decoded file: the domain list, one domain's rows and the delete must come out the
// same for every history, above all where a "[" or "]" byte is the second half of a
// Chinese character, where four-byte GB18030 characters hold digits, and where lines
// are not what they seem.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "core/base/FileCodec.h"
#include "core/history/HistoryBytes.h"
#include "support/HistoryExample.h"
#include "support/HistoryTextReference.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// Text as the file holds it: GBK, GB18030 beyond it.
QByteArray G(const char* utf8) { return EncodeFileText(U(utf8)); }

QString Printable(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

struct History {
    const char* name;
    QByteArray bytes;
};

// 乕 is 81 5B and 乚 81 5D in GBK: a "[" and a "]" byte inside one character each.
// 億 is 83 7C, a "|" inside. 한 (83 36 84 33) and 😀 (94 39 FC 36) are GB18030's four
// bytes, digits among them.
std::vector<History> Histories() {
    const QByteArray day = "=1/2|3/4|5/6|7/8|9/10|11/12|13/14|15";
    return {
        {"empty", ""},
        {"only blanks", "   "},
        {"only line breaks", "\r\n\r\n\r\n"},
        {"worked example", test::kWorkedExampleFile},
        {"trail bytes in headers", G("[乕乚.example]\r\n2011-2-24") + day + "\r\n" +
                                       G("[乚]\r\n2011-2-24=乕|乚|億\r\n[b.example]\r\n2011-2-25") +
                                       day + "\r\n\r\n"},
        {"a false header inside a character", G("[c.example]\r\n2011-2-24=乕a.example]|乕b.example]"
                                                "\r\n乕a.example]\r\n[a.example]\r\n2011-2-25") +
                                                  day + "\r\n"},
        {"trail bytes before the domain's name",
         G("[乕]a.example]\r\n2011-2-24=x\r\n[a.example]\r\n2011-2-24=y\r\n")},
        {"four-byte characters",
         G("[한국.kr]\r\n2011-2-24=한|😀\r\n[😀.example]\r\n2011-2-24=1\r\n[a.kr]\r\n")},
        {"lines broken by CR or LF alone",
         "[a.example]\r2011-2-24=1\r[b.example]\n2011-2-24=2\n\r\n[c.example]\n\r2011-2-24=3\r\n"},
        {"headers not at a line's start",
         "x[a.example]2011-2-25=1\r\n[q][b.example]\r\n2011-2-24=2\r\n[c.example][a.example]"
         "\r\n2011-2-24=3\r\n"},
        {"blank lines and a leading break",
         "\r\n\r\n[a.example]\r\n\r\n2011-2-24=1\r\n\r\n\r\n[b.example]\r\n2011-2-24="
         "2\r\n\r\n\r\n"},
        {"blanks around", "  [a.example]\r\n2011-2-24=1\r\n[b.example  "},
        {"no final line break", "[a.example]\r\n2011-2-24=1\r\n[b.example]\r\n2011-2-24=2"},
        {"undecodable bytes",
         "[a\x81=.example]\r\n2011-2-24=\x81\r\n[\xFF\x80]\r\n2011-2-24=\x81[b]\r\n\x81\r\n[b]"
         "\r\n"},
        {"no day lines, repeated sections",
         "[a.example]\r\n[b.example]\r\n2011-2-24=1\r\n[a.example]\r\n2011-2-25=2\r\n[]\r\n[[x]"
         "\r\n"},
        {"brackets in names and values",
         "[a]b]\r\n2011-2-24=[x]\r\n[a]\r\n2011-2-24=[a]b]\r\n[x[y]\r\n2011-2-24=1\r\n"},
        {"lead byte at the end", "[a.example]\r\n2011-2-24=\x81"},
    };
}

QStringList DomainsToTry(const QString& text) {
    QStringList domains = reference::ListHistoryDomains(text);
    domains << QStringLiteral("a.example") << QStringLiteral("b.example") << U("乕乚.example")
            << U("乚") << U("乕") << U("한국.kr") << U("😀.example") << QStringLiteral("a]b")
            << QStringLiteral("a") << QString() << QStringLiteral("missing.example")
            << QString(QChar(char16_t(0xD800)));  // a lone surrogate: no file can hold its header
    return domains;
}

// The streamed delete of domain from the file holding bytes, read in pieces of chunk,
// against the delete on the bytes in memory; the file is put back afterwards.
void ExpectStreamedDeleteAsInMemory(const QString& dir, const QByteArray& bytes,
                                    const QString& domain, qsizetype chunk) {
    const QString path = HistoryPath(dir);
    auto put = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    put();
    QByteArray expected = bytes;
    DeleteDomainSectionInBytes(expected, domain);
    ASSERT_TRUE(WriteHistoryWithoutDomain(dir, domain, chunk));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected) << domain.toStdString() << " in pieces of " << chunk;
    f.close();
    put();
}

bool SameRows(const std::vector<HistoryRow>& a, const std::vector<HistoryRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].key != b[k].key || a[k].fields != b[k].fields) return false;
    return true;
}

void ExpectAsTheText(const QByteArray& bytes) {
    const QString text = DecodeFileBytes(bytes);
    EXPECT_EQ(ListHistoryDomainsInBytes(bytes), reference::ListHistoryDomains(text));
    EXPECT_TRUE(DomainHistoryRowsInBytes(bytes, std::nullopt).empty());
    for (const QString& domain : DomainsToTry(text)) {
        SCOPED_TRACE(domain.toStdString());
        EXPECT_TRUE(SameRows(DomainHistoryRowsInBytes(bytes, domain),
                             reference::DomainHistoryRows(text, domain)));
        QByteArray deleted = bytes;
        DeleteDomainSectionInBytes(deleted, domain);
        const QByteArray expected = EncodeFileText(reference::CollapseBlankLines(
                                        reference::RemoveDomainSection(text, domain))) +
                                    "\r\n";
        EXPECT_EQ(deleted, expected) << Printable(bytes).toStdString();
    }
}

TEST(HistoryBytesTest, ListsRowsAndDeletesAsTheTextOperationsDo) {
    for (const History& h : Histories()) {
        SCOPED_TRACE(h.name);
        ExpectAsTheText(h.bytes);
    }
}

TEST(HistoryBytesTest, TrailBytesAreNoBrackets) {
    // The naive byte search finds "[a.example]" inside 乕a.example] first, and a "]"
    // inside 乚: neither is one.
    const QByteArray bytes = G(
        "[c.example]\r\n2011-2-24=乕a.example]\r\n[a.example]\r\n2011-2-25=1\r\n[乚.example]\r\n");
    EXPECT_EQ(
        ListHistoryDomainsInBytes(bytes),
        (QStringList{QStringLiteral("c.example"), QStringLiteral("a.example"), U("乚.example")}));
    const std::vector<HistoryRow> rows =
        DomainHistoryRowsInBytes(bytes, QStringLiteral("a.example"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, QStringLiteral("2011-2-25"));
    const SectionSpan span = FindDomainSection(bytes, QStringLiteral("a.example"));
    EXPECT_EQ(bytes.mid(span.begin, span.headerEnd - span.begin), QByteArray("[a.example]"));
}

TEST(HistoryBytesTest, CharacterBoundariesAsTheDecoderSeesThem) {
    // Asked in order, as the scans do, the scanner must agree with the codec everywhere.
    for (const History& h : Histories()) {
        SCOPED_TRACE(h.name);
        CharBoundaryScan scan(h.bytes);
        for (qsizetype pos = 0; pos <= h.bytes.size(); ++pos)
            EXPECT_EQ(scan.at(pos), IsCharBoundary(h.bytes, pos)) << pos;
    }
    // Runs of high bytes with every kind of character mixed, and positions skipped.
    std::mt19937 random(7);
    const QByteArray pieces[] = {G("乕"), G("乚"), G("億"), G("한"), G("😀"), "\x81",
                                 "\x80",  "\xFF",  "5",     "[",     "]",    "a"};
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes;
        for (int k = 0; k < 40; ++k) bytes += pieces[random() % std::size(pieces)];
        CharBoundaryScan scan(bytes);
        for (qsizetype pos = 0; pos <= bytes.size(); pos += 1 + random() % 3)
            ASSERT_EQ(scan.at(pos), IsCharBoundary(bytes, pos))
                << Printable(bytes).toStdString() << " at " << pos;
    }
}

// Random histories built from the pieces above, against the text operations.
TEST(HistoryBytesTest, RandomHistoriesReadAsTheirText) {
    const QByteArray pieces[] = {"\r\n",
                                 "\r",
                                 "\n",
                                 "[a.example]",
                                 "[b.example]",
                                 G("[乕乚.example]"),
                                 G("[한국.kr]"),
                                 "2011-2-24=1/2|3",
                                 "2011-2-25=4",
                                 G("=乕|乚]"),
                                 "[",
                                 "]",
                                 "=",
                                 " ",
                                 "\x81",
                                 "\xFF",
                                 "[a]b]",
                                 "x",
                                 G("乕a.example]")};
    std::mt19937 random(11);
    QTemporaryDir dir;
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes;
        const int n = int(random() % 24);
        for (int k = 0; k < n; ++k) bytes += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(Printable(bytes).toStdString());
        ExpectAsTheText(bytes);
        // And read from the file in pieces.
        {
            QFile f(HistoryPath(dir.path()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QString text = DecodeFileBytes(bytes);
        const qsizetype chunk = 1 + qsizetype(random() % 6);
        EXPECT_EQ(*ReadHistoryDomains(dir.path(), chunk), reference::ListHistoryDomains(text));
        for (const QString& domain : DomainsToTry(text)) {
            EXPECT_TRUE(SameRows(*ReadDomainHistoryRows(dir.path(), domain, chunk),
                                 reference::DomainHistoryRows(text, domain)))
                << domain.toStdString() << " in pieces of " << chunk;
        }
        // The streamed delete (each one a flushed rewrite: a tenth of the rounds).
        if (round % 10 == 0) {
            const QStringList held = reference::ListHistoryDomains(text) +
                                     QStringList{QStringLiteral("missing.example")};
            for (const QString& domain : held)
                ExpectStreamedDeleteAsInMemory(dir.path(), bytes, domain, chunk);
        }
        if (HasFailure()) return;
    }
}

// The file read a few bytes at a time: every piece boundary falls somewhere inside a
// character, a header or a line break of some history.
TEST(HistoryBytesTest, FileReadsInPiecesGiveTheTextOperationsResults) {
    QTemporaryDir dir;
    std::vector<QByteArray> files;
    for (const History& h : Histories()) files.push_back(h.bytes);
    files.push_back(QByteArray("   "));
    files.push_back(QByteArray("  [a   "));
    files.push_back(QByteArray("[   "));
    files.push_back(QByteArray("[] "));
    for (const QByteArray& bytes : files) {
        {
            QFile f(HistoryPath(dir.path()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QString text = DecodeFileBytes(bytes);
        for (const qsizetype chunk : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(Printable(bytes).toStdString() + " in pieces of " + std::to_string(chunk));
            EXPECT_EQ(*ReadHistoryDomains(dir.path(), chunk), reference::ListHistoryDomains(text));
            for (const QString& domain : DomainsToTry(text)) {
                SCOPED_TRACE(domain.toStdString());
                EXPECT_TRUE(SameRows(*ReadDomainHistoryRows(dir.path(), domain, chunk),
                                     reference::DomainHistoryRows(text, domain)));
            }
            // The streamed delete, each a flushed rewrite: the domains the file holds
            // and one it does not, in the smallest pieces.
            if (chunk <= 3) {
                const QStringList held = reference::ListHistoryDomains(text) +
                                         QStringList{QStringLiteral("missing.example")};
                for (const QString& domain : held)
                    ExpectStreamedDeleteAsInMemory(dir.path(), bytes, domain, chunk);
            }
            const HistoryListing listing = *ReadHistoryListing(dir.path(), chunk);
            EXPECT_EQ(listing.domains, reference::ListHistoryDomains(text));
            if (!listing.domains.isEmpty()) {
                EXPECT_TRUE(SameRows(listing.rows,
                                     reference::DomainHistoryRows(text, listing.domains.first())));
            }
            if (HasFailure()) return;
        }
    }
}

TEST(HistoryBytesTest, CollapsesAsTheRepeatedReplacement) {
    for (const QByteArray& text :
         {QByteArray(""), QByteArray("\r\n\r\n\r\n"), QByteArray("a\r\n\r\n\r\nb\r\n\r\nc"),
          QByteArray("\r\r\n\r\n\n"), QByteArray("a\r\n\r\r\n\r\n")}) {
        QByteArray bytes = text;
        CollapseBlankLinesInBytes(bytes);
        EXPECT_EQ(bytes, EncodeFileText(reference::CollapseBlankLines(DecodeFileBytes(text))))
            << Printable(text).toStdString();
    }
}

TEST(HistoryBytesTest, FileReadsOfTheListAndOneTable) {
    QTemporaryDir dir;
    {
        QFile f(HistoryPath(dir.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::kWorkedExampleFile);
    }
    const FileValue<HistoryListing> listing = ReadHistoryListing(dir.path());
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->domains,
              (QStringList{QStringLiteral("shop.example"), QStringLiteral("blog.example")}));
    ASSERT_EQ(listing->rows.size(), 2u);
    EXPECT_EQ(listing->rows[1].fields.value(7), QStringLiteral("799"));
    const FileValue<std::vector<HistoryRow>> rows =
        ReadDomainHistoryRows(dir.path(), QStringLiteral("blog.example"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().key, QStringLiteral("2011-2-25"));
    EXPECT_EQ(*ReadHistoryDomains(dir.path()), listing->domains);

    // No file: nothing to list, and an empty file is left, as ReadHistoryText does.
    QTemporaryDir empty;
    const FileValue<HistoryListing> none = ReadHistoryListing(empty.path());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->domains.isEmpty());
    EXPECT_TRUE(QFile::exists(HistoryPath(empty.path())));
}

}  // namespace
}  // namespace orvex
