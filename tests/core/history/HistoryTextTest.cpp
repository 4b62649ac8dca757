// history.txt's text, case by case: the day line, the save, the blank-line collapse, the
// domain list, a domain's table and the delete. Each case holds for the program's
// operations on the file's bytes and for the text reference they are checked against
// everywhere else (support/HistoryTextReference.h), byte for byte.

#include <gtest/gtest.h>

#include <random>

#include "core/base/FileCodec.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistoryFile.h"
#include "core/history/HistorySaves.h"
#include "support/HistoryExample.h"
#include "support/HistoryTextReference.h"

namespace orvex {
namespace {

// Decodes a UTF-8 literal. A null pointer would give an empty string, so a caller for whom null
// means something else must test for it first.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Metrics whose day-line fields read as given ("152/38|221/45|...|812|17/3"): the
// seven engines of old, the Alexa rank, 360搜索.
SiteMetrics MetricsFor(const char* fields) {
    const QStringList parts = U(fields).split(u'|');
    SiteMetrics m;
    // Slots that have no field in the day line keep this text, so one that slipped into a line
    // would show up in the comparison.
    for (auto& v : m) v = QStringLiteral("unused");
    const Slot engines[][2] = {
        {Slot::BaiduIndexed, Slot::BaiduBacklinks},   {Slot::GoogleIndexed, Slot::GoogleBacklinks},
        {Slot::YahooIndexed, Slot::YahooBacklinks},   {Slot::SogouIndexed, Slot::SogouBacklinks},
        {Slot::SosoIndexed, Slot::SosoBacklinks},     {Slot::BingIndexed, Slot::BingBacklinks},
        {Slot::YoudaoIndexed, Slot::YoudaoBacklinks}, {Slot::So360Indexed, Slot::So360Backlinks}};
    // The field position of each engine in the table above. 360搜索 is at 8 and not 7, because the
    // Alexa rank holds field 7.
    const int fieldOf[] = {0, 1, 2, 3, 4, 5, 6, 8};
    for (int e = 0; e < 8; ++e) {
        // value() gives an empty string past the end, so a short field list or a field without a
        // slash leaves empty metrics instead of an invalid access.
        const QStringList pair = parts.value(fieldOf[e]).split(u'/');
        m[SlotIndex(engines[e][0])] = pair.value(0);
        m[SlotIndex(engines[e][1])] = pair.value(1);
    }
    m[SlotIndex(Slot::AlexaRank)] = parts.value(7);
    return m;
}

QString Line(const char* date, const char* fields) { return DayLine(U(date), MetricsFor(fields)); }

// The program's operations on the bytes of a text, as text again (without the final
// CR LF that the program's save and delete give the file).
QString WithoutFinalBreak(QByteArray bytes) {
    // A missing break is reported but does not stop the helper; the two bytes are cut either way,
    // so the text comparison that follows may fail as well.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    bytes.chop(2);
    return DecodeFileBytes(bytes);
}
// Has the same shape as the reference's save, text in and text out, so one list of cases can run
// through both. The program's final CR LF is taken off because the reference returns the text
// without it.
QString ProgramSave(const QString& text, const QString& domain, const QString& dayLine) {
    return WithoutFinalBreak(SaveDayLineBytes(EncodeFileText(text), domain, dayLine));
}
// Collapsing works in place and adds no final CR LF, so nothing is cut off here, unlike after a
// save or a delete.
QString ProgramCollapse(const QString& text) {
    QByteArray bytes = EncodeFileText(text);
    CollapseBlankLinesInBytes(bytes);
    return DecodeFileBytes(bytes);
}
QString ProgramDelete(const QString& text, const QString& domain) {
    QByteArray bytes = EncodeFileText(text);
    DeleteDomainSectionInBytes(bytes, domain);
    return WithoutFinalBreak(bytes);
}

using SaveText = QString (*)(const QString& text, const QString& domain, const QString& dayLine);
struct Saver {
    const char* name;
    SaveText save;
};
// The two implementations every save case runs through. The reference is wrapped in a lambda
// without captures, which converts to the plain function pointer of SaveText.
const Saver kSavers[] = {{"program", ProgramSave},
                         {"reference", [](const QString& t, const QString& d, const QString& l) {
                              return reference::SaveHistoryText(t, d, l);
                          }}};

TEST(DayLineTest, TakesTheStoredSlotsInTheirFieldOrder) {
    SiteMetrics m;
    // Every slot holds its own object name, so a swapped or misplaced field shows in the line.
    // Slots that the line does not store must be absent from it.
    for (std::size_t i = 0; i < kSlotCount; ++i) m[i] = SlotObjectName(Slot(int(i)));
    // The eight fields of old first, 360搜索 after them.
    EXPECT_EQ(
        DayLine(QStringLiteral("2011-2-25"), m),
        QStringLiteral("2011-2-25=Labelslbd/Labelfxbd|Labelslgg/Labelfxgg|Labelslyh/Labelfxyh|"
                       "Labelslsg/Labelfxsg|Labelslss/Labelfxss|Labelslby/Labelfxby|"
                       "Labelslyd/Labelfxyd|Label14|Labelsl360/Labelfx360"));
}

// A text with NUL characters in it.
template <std::size_t N>
QString W(const char16_t (&text)[N]) {
    // The length is passed explicitly, without the literal's terminator, because fromUtf16 would
    // otherwise stop at the first NUL and lose what the case is about.
    return QString::fromUtf16(text, qsizetype(N - 1));
}

// Whatever a page held, no value carries the line's separators or a control character:
// the line reads back with every value in its own field.
TEST(DayLineTest, NoValueCarriesASeparatorOrAControlCharacter) {
    struct Case {
        const char* what;
        QString value;
        QString stored;
    };
    // The separators =, | and / turn into their full-width forms, so the text stays legible but no
    // longer splits. Each control character and each Unicode line or paragraph separator becomes
    // one blank, and CR LF together becomes a single one: "a\r\nb\rc\nd" gives "a b c d". Ordinary
    // text, including commas, hyphens and square brackets, passes unchanged.
    const Case cases[] = {
        {"a figure", QStringLiteral("9222"), QStringLiteral("9222")},
        {"X", kNotFound, kNotFound},
        {"the pending text", kPending, kPending},
        {"blanks and Chinese", U("约 9,222 条"), U("约 9,222 条")},
        {"a forged row of figures", QStringLiteral("1/1|9/9|9/9"), U("1／1｜9／9｜9／9")},
        {"a forged key", QStringLiteral("x=2011-2-25=1"), U("x＝2011-2-25＝1")},
        {"markup of a page without its end marker", QStringLiteral("<a href=\"/s?wd=1|2\">"),
         U("<a href＝\"／s?wd＝1｜2\">")},
        {"CR LF, CR, LF", QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("a b c d")},
        {"a false section", QStringLiteral("\n[x]\r"), QStringLiteral(" [x] ")},
        {"NUL, BEL, ESC, DEL", W(u"1\u0000 2\u0007 3\u001b[2J 4\u007f"),
         QStringLiteral("1  2  3 [2J 4 ")},
        {"C1 NEL and CSI, line and paragraph separators", W(u"a\u0085b\u009bc\u2028d\u2029e"),
         QStringLiteral("a b c d e")},
        {"a terminal title", W(u"\u001b]0;pwned\u0007"), QStringLiteral(" ]0;pwned ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StoredValue(c.value), c.stored);
        SiteMetrics m;
        for (auto& v : m) v = kNotFound;
        // These three places put the value next to each separator of the line: after the =, on
        // both sides of a / and alone between two |.
        for (Slot slot : {Slot::BaiduIndexed, Slot::BaiduBacklinks, Slot::AlexaRank})
            m[SlotIndex(slot)] = c.value;
        const QString line = DayLine(QStringLiteral("2011-2-25"), m);
        EXPECT_EQ(line, QStringLiteral("2011-2-25=") + c.stored + u'/' + c.stored +
                            QStringLiteral("|X/X|X/X|X/X|X/X|X/X|X/X|") + c.stored +
                            QStringLiteral("|X/X"));
        // Read back: every value where it was saved, the other engines' figures untouched.
        const auto values = DayLineValues(line);
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            // A slot without a field cannot be read back, so there is nothing to compare.
            if (!DayLineStores(Slot(k))) continue;
            const bool hostile = Slot(k) == Slot::BaiduIndexed || Slot(k) == Slot::BaiduBacklinks ||
                                 Slot(k) == Slot::AlexaRank;
            EXPECT_EQ(values[k].value_or(QStringLiteral("<none>")), hostile ? c.stored : kNotFound)
                << SlotKey(Slot(k)).toStdString();
        }
    }
}

// The worked example: four saves, the text after each as it reaches the file.
TEST(SaveHistoryTextTest, WorkedExampleByteForByte) {
    // Two days of one shop and one day of a blog. shop25a and shop25 carry the same date, so the
    // last save must replace a line and not add one.
    const QString shop24 = Line("2011-2-24", "152/38|221/45|X/X|98/12|110/20|64/9|30/5|812|17/3");
    const QString shop25a = Line("2011-2-25", "153/40|222/46|X/X|99/12|111/20|64/9|30/5|805|17/3");
    const QString blog25 = Line("2011-2-25", "88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|9/0");
    const QString shop25 = Line("2011-2-25", "154/41|223/47|X/X|99/12|114/21|65/9|31/6|799|18/3");
    const QString shop = QStringLiteral("shop.example");
    const QString blog = QStringLiteral("blog.example");
    const QString crlf = QStringLiteral("\r\n");

    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        QString file;  // the file's text: the saved text + CR LF
        // Saving into an empty text creates the section. A saver returns the text without the
        // file's final CR LF, so it is added after each save to give the next one what it would
        // read from disk.
        file = saver.save(file, shop, shop24) + crlf;
        EXPECT_EQ(file, QStringLiteral("[shop.example]\r\n") + shop24 + crlf);
        file = saver.save(file, shop, shop25a) + crlf;
        // Two breaks at the end: a line added to an existing section brings its own CR LF, and the
        // file's final one follows.
        EXPECT_EQ(file,
                  QStringLiteral("[shop.example]\r\n") + shop24 + crlf + shop25a + crlf + crlf);
        file = saver.save(file, blog, blog25) + crlf;
        // The double break of the save before is collapsed to one, and a section appended at the
        // end brings no CR LF of its own, so this text ends in a single break.
        EXPECT_EQ(file, QStringLiteral("[shop.example]\r\n") + shop24 + crlf + shop25a + crlf +
                            QStringLiteral("[blog.example]\r\n") + blog25 + crlf);
        // The shop's section is no longer the last. Its line of 2011-2-25 is replaced where it
        // stands, and the blog's section after it stays as it was.
        file = saver.save(file, shop, shop25) + crlf;
        EXPECT_EQ(file, QString::fromLatin1(test::kWorkedExampleFile));

        EXPECT_EQ(EncodeFileText(file), test::kWorkedExampleFile);
    }
    const QString file = QString::fromLatin1(test::kWorkedExampleFile);
    const std::vector<HistoryRow> rows = reference::DomainHistoryRows(file, shop);
    EXPECT_EQ(DomainHistoryRowsInBytes(test::kWorkedExampleFile, shop).size(), 2u);
    // Stops the test here if a row is missing, because the rows are indexed next.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, QStringLiteral("2011-2-24"));
    EXPECT_EQ(rows[0].fields.join(u','),
              QStringLiteral("152/38,221/45,X/X,98/12,110/20,64/9,30/5,812,17/3"));
    EXPECT_EQ(rows[1].key, QStringLiteral("2011-2-25"));
    EXPECT_EQ(rows[1].fields.join(u','),
              QStringLiteral("154/41,223/47,X/X,99/12,114/21,65/9,31/6,799,18/3"));

    // The delete of the history window: remove, collapse, CR LF added by the write.
    const QString deleted =
        U("[blog.example]\r\n2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|9/0\r\n\r\n");
    // Cutting the shop out leaves the blog's section with two breaks at its end; collapsing makes
    // them one, and the write adds one again.
    EXPECT_EQ(reference::DeleteDomainText(file, shop) + crlf, deleted);
    EXPECT_EQ(ProgramDelete(file, shop) + crlf, deleted);

    // A file of eight fields reads the same, with an empty ninth; and the first eight
    // fields of a new line are what a reader of eight takes.
    const std::vector<HistoryRow> old =
        reference::DomainHistoryRows(QString::fromLatin1(test::kEightFieldExampleFile), shop);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].fields.join(u','),
              QStringLiteral("152/38,221/45,X/X,98/12,110/20,64/9,30/5,812,"));
    // The files differ only in the ninth field, 17/3 in the new one and empty in the old, so the
    // comparison stops after eight.
    EXPECT_EQ(rows[0].fields.mid(0, 8), old[0].fields.mid(0, 8));
}

// A save described by its text before and after. The text before includes the file's final breaks,
// as it is read from disk, while the expected text leaves out the CR LF the write adds.
struct SaveCase {
    const char* name;
    const char* before;
    const char* domain;
    const char* dayLine;
    const char* after;  // the saved text, before the file's final CR LF
};

class SaveHistoryTextCases : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveHistoryTextCases, GivesTheNewText) {
    const SaveCase& c = GetParam();
    // The message names the case and the saver, since the generated test name holds only a number.
    for (const Saver& saver : kSavers)
        EXPECT_EQ(saver.save(U(c.before), U(c.domain), U(c.dayLine)), U(c.after))
            << c.name << " / " << saver.name;
}

// A text of nothing but spaces counts as no file and is dropped, while one with line breaks is
// content and is kept: three breaks collapse to one and the new section follows. A day is matched
// by the key before the =, so x=d does not match day d, and only within the first section with
// exactly the domain's name. A line starting with [ ends that section even without a closing
// bracket.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveHistoryTextCases,
    ::testing::Values(
        SaveCase{"no file", "", "a.example", "2011-2-25=1", "[a.example]\r\n2011-2-25=1"},
        SaveCase{"only spaces", "   ", "a.example", "2011-2-25=1", "[a.example]\r\n2011-2-25=1"},
        SaveCase{"only line breaks are content", "\r\n\r\n\r\n", "a.example", "2011-2-25=1",
                 "\r\n[a.example]\r\n2011-2-25=1"},
        SaveCase{"spaces and a line break are content", " \r\n ", "a", "d=1",
                 " \r\n \r\n[a]\r\nd=1"},
        SaveCase{"same day replaces in place", "[a]\r\nd1=1\r\nd2=2\r\nd3=3\r\n\r\n", "a", "d2=new",
                 "[a]\r\nd1=1\r\nd2=new\r\nd3=3\r\n"},
        SaveCase{"new day goes before the next header", "[a]\r\nd1=1\r\n[b]\r\nd1=9\r\n", "a",
                 "d2=2", "[a]\r\nd1=1\r\nd2=2\r\n[b]\r\nd1=9\r\n"},
        SaveCase{"new domain at the end", "[a]\r\nd1=1\r\n\r\n", "b", "d1=2",
                 "[a]\r\nd1=1\r\n[b]\r\nd1=2"},
        SaveCase{"blank lines vanish everywhere",
                 "\r\n\r\n[a]\r\n\r\nd1=1\r\n\r\n\r\n[b]\r\n\r\nd1=2\r\n\r\n", "b", "d2=3",
                 "\r\n[a]\r\nd1=1\r\n[b]\r\nd1=2\r\nd2=3\r\n"},
        SaveCase{"identical lines: only the domain's own section",
                 "[a]\r\nd=X\r\n[b]\r\nd=X\r\n\r\n", "b", "d=Y", "[a]\r\nd=X\r\n[b]\r\nd=Y\r\n"},
        SaveCase{"section without lines gets the first", "[a]\r\n[b]\r\nd=1\r\n", "a", "d=2",
                 "[a]\r\nd=2\r\n[b]\r\nd=1\r\n"},
        SaveCase{"header as the file's last text", "[b]\r\nd=1\r\n[a]", "a", "d=2",
                 "[b]\r\nd=1\r\n[a]\r\nd=2\r\n"},
        SaveCase{"headers are case-sensitive", "[Shop.example]\r\nd=1\r\n", "shop.example", "d=2",
                 "[Shop.example]\r\nd=1\r\n[shop.example]\r\nd=2"},
        SaveCase{"other lines are carried over and never match", "[a]\r\nnote\r\nx=d\r\n", "a",
                 "d=2", "[a]\r\nnote\r\nx=d\r\nd=2\r\n"},
        SaveCase{"a [ line ends the section", "[a]\r\nd1=1\r\n[junk\r\nd2=old\r\n", "a", "d2=new",
                 "[a]\r\nd1=1\r\nd2=new\r\n[junk\r\nd2=old\r\n"},
        SaveCase{"rest of the header line is a line of the section", "[a]d=old\r\n[b]\r\n", "a",
                 "d=new", "[a]\r\nd=new\r\n[b]\r\n"},
        SaveCase{"first section of a name wins", "[a]\r\nd1=1\r\n[a]\r\nd2=2\r\n", "a", "d2=3",
                 "[a]\r\nd1=1\r\nd2=3\r\n[a]\r\nd2=2\r\n"},
        SaveCase{"stray CR and LF are not line breaks", "[a]\r\nd1=1\n\r\r\n", "a", "d2=2",
                 "[a]\r\nd1=1\n\r\r\nd2=2\r\n"},
        SaveCase{"Chinese domain", "", "中文.example", "2011-2-25=一/二",
                 "[中文.example]\r\n2011-2-25=一/二"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) {
        // The case names contain spaces and punctuation, which a test name may not, so the index
        // serves instead.
        return "case" + std::to_string(info.index);
    });

TEST(SaveHistoryTextTest, ASecondSaveOnTheSameDayKeepsTheNumberOfLines) {
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        QString file = QStringLiteral("[a]\r\nd1=1\r\n[b]\r\nd1=2\r\n\r\n");
        // Five breaks at the start, the last of them the blank line at the end.
        const qsizetype lines = file.count(QStringLiteral("\r\n"));
        file =
            saver.save(file, QStringLiteral("b"), QStringLiteral("d2=3")) + QStringLiteral("\r\n");
        // The new line adds one break. The blank line is collapsed and then restored by the final
        // CR LF, so the count goes from 5 to 6.
        EXPECT_EQ(file.count(QStringLiteral("\r\n")), lines + 1);
        // Further saves on day d2 replace the line, so the count stays at 6. Growth here would
        // mean blank lines or duplicate days piling up with every save.
        for (int k = 0; k < 3; ++k) {
            file = saver.save(file, QStringLiteral("b"), QStringLiteral("d2=%1").arg(k)) +
                   QStringLiteral("\r\n");
            EXPECT_EQ(file.count(QStringLiteral("\r\n")), lines + 1);
        }
        EXPECT_EQ(file, QStringLiteral("[a]\r\nd1=1\r\n[b]\r\nd1=2\r\nd2=2\r\n\r\n"));
    }
}

TEST(CollapseBlankLinesTest, MatchesRepeatedReplacementOnGeneratedTexts) {
    // Single CR and LF are among the pieces, so breaks also arise where two pieces meet, and
    // strays that form no break have to survive.
    const QString pieces[] = {QStringLiteral("\r"),   QStringLiteral("\n"),
                              QStringLiteral("\r\n"), QStringLiteral("\r\n\r\n"),
                              QStringLiteral("a"),    QStringLiteral("[")};
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(20110225);
    for (int k = 0; k < 20000; ++k) {
        QString text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        // CR and LF are printed as R and N, since a raw break in the message could not be read.
        ASSERT_EQ(ProgramCollapse(text), reference::CollapseBlankLines(text))
            << text.toHtmlEscaped().replace(u'\r', u'R').replace(u'\n', u'N').toStdString();
    }
}

TEST(CollapseBlankLinesTest, KeepsOneLeadingAndOneTrailingBreak) {
    EXPECT_EQ(ProgramCollapse(QStringLiteral("\r\n\r\n\r\na\r\n\r\n\r\n")),
              QStringLiteral("\r\na\r\n"));
    EXPECT_EQ(ProgramCollapse(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(ProgramCollapse(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb"));
}

// Replacing double breaks by single ones halves a run on each pass, rounding up. A run of 100000
// needs seventeen passes, as it lies between 2^16 (65536) and 2^17 (131072), and a run of three
// needs two: 3, 2, 1. The program must reach the same end at both lengths.
TEST(CollapseBlankLinesTest, LongRunsEndAsRepeatedReplacementEndsThem) {
    // One run of a hundred thousand line breaks (seventeen passes of the replacement)
    // beside many runs of three.
    QString text = QString(QStringLiteral("\r\n")).repeated(100000) + QStringLiteral("x");
    for (int i = 0; i < 1000; ++i) text += QStringLiteral("\r\n\r\n\r\ny");
    EXPECT_EQ(ProgramCollapse(text), reference::CollapseBlankLines(text));
}

// The program's save against the save's steps as they are described.
TEST(SaveHistoryTextTest, MatchesTheStepsOnGeneratedHistories) {
    // CR LF and [a] are repeated to make them more likely, so that many texts have real sections.
    // The rest are near misses: [ab] begins like [a], a lone d or = is only part of a day line,
    // and [a]d=0 puts a line right behind its header.
    const char* pieces[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "[a]", "[b]", "[a]",    "[",   "]",
                            " ",    "d=1",  "e=2",  "d",  "=",  "x",   "|",   "[a]d=0", "[ab]"};
    // Shares its key with the pieces d=1 and [a]d=0, so some texts have a line to replace and
    // others need one added.
    const QString line = QStringLiteral("d=new");
    std::mt19937 random(4711);
    for (int k = 0; k < 20000; ++k) {
        QString text;
        const int length = int(random() % 16);
        for (int i = 0; i < length; ++i) text += U(pieces[random() % std::size(pieces)]);
        // One text in three saves to b, which has fewer headers among the pieces, so adding a new
        // section is covered as well.
        const QString domain = (k % 3 == 0) ? QStringLiteral("b") : QStringLiteral("a");
        // The message changes text itself, which does no harm because it is evaluated only after a
        // mismatch, and the assertion then leaves the test.
        ASSERT_EQ(ProgramSave(text, domain, line), reference::SaveHistoryText(text, domain, line))
            << text.replace(u'\r', u'R').replace(u'\n', u'N').toStdString() << " / "
            << domain.toStdString();
    }
}

struct ListCase {
    const char* text;
    std::vector<const char*> domains;
};

TEST(ListHistoryDomainsTest, TakesTheHeaderLinesInFileOrder) {
    // A name runs from the opening bracket to the next bracket of either kind or to the end of the
    // line, so [b gives b and [d[e] gives d. Repeated headers are listed each time; a caller that
    // wants each domain once must drop the duplicates. A header must start its line: the blank
    // before [b] rules it out, whereas the one before [a] goes with the trimming of the text's
    // ends.
    const ListCase cases[] = {
        {"", {}},
        {"\r\n", {}},
        {"  [a]\r\nd=1\r\n[b]\r\n  ", {"a", "b"}},
        {"[a]x\r\n[b\r\n[c]]\r\n", {"a", "b", "c"}},
        {"[]\r\n[\r\n[[c]\r\n[d[e]\r\n", {"", "d"}},
        {"[a]\r\n[a]\r\n", {"a", "a"}},
        {" [a]\r\n [b]\r\n", {"a"}},  // only the text's own ends are trimmed
        {"[a]\r\n2011-2-25=1\r\n[junk line\r\n", {"a", "junk line"}},
        {"[x\ny]\r\n", {"x\ny"}},
    };
    for (const ListCase& c : cases) {
        QStringList expected;
        for (const char* d : c.domains) expected.append(U(d));
        EXPECT_EQ(reference::ListHistoryDomains(U(c.text)), expected) << c.text;
        // The program's list is held to the same expectation as the reference's, repeated names
        // included.
        EXPECT_EQ(ListHistoryDomainsInBytes(EncodeFileText(U(c.text))), expected) << c.text;
    }
}

// A section's text and the table it must give. Every row has nine fields, so a line with one value
// is written with eight commas: d1=1,,,,,,,,
struct RowsCase {
    const char* name;
    const char* text;
    const char* domain;             // nullptr: no domain
    std::vector<const char*> rows;  // key + "=" + fields joined by ","
};

class DomainHistoryRowsCases : public ::testing::TestWithParam<RowsCase> {};

TEST_P(DomainHistoryRowsCases, ShowsTheLinesAsFarAsTheyGo) {
    const RowsCase& c = GetParam();
    // A null domain has to become an empty optional here; passed through U() it would be an empty
    // name, which is a different request from no domain at all.
    std::optional<QString> domain;
    if (c.domain) domain = U(c.domain);
    QStringList expected;
    for (const char* r : c.rows) expected.append(U(r));
    const std::vector<HistoryRow> program =
        DomainHistoryRowsInBytes(EncodeFileText(U(c.text)), domain);
    const std::vector<HistoryRow> text = reference::DomainHistoryRows(U(c.text), domain);
    // Iterating over pointers lets the message tell by address which of the two results failed.
    for (const auto* rows : {&program, &text}) {
        QStringList got;
        for (const HistoryRow& row : *rows) {
            // Short lines are filled up with empty fields and long ones cut, so code that reads a
            // row can index all nine without checking.
            EXPECT_EQ(row.fields.size(), 9);
            got.append(row.key + QLatin1Char('=') + row.fields.join(u','));
        }
        EXPECT_EQ(got, expected) << c.name << (rows == &program ? "" : " (reference)");
    }
}

// The value ends at a second =, so d=1|2=3|4 gives only 1 and 2. A tenth field is dropped. Text
// behind a header joins the line after it when read: [a]rest followed by d=1 gives the key restd.
// A save differs here, as it treats that text as a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomainHistoryRowsCases,
    ::testing::Values(
        RowsCase{"no domain", "[a]\r\nd=1\r\n", nullptr, {}},
        RowsCase{"domain not in the file", "[a]\r\nd=1\r\n", "b", {}},
        RowsCase{"last section, file ends with breaks",
                 "[b]\r\nx=1\r\n[a]\r\nd1=1|2\r\nd2=3\r\n\r\n",
                 "a",
                 {"d1=1,2,,,,,,,", "d2=3,,,,,,,,"}},
        RowsCase{"blank lines skipped",
                 "[a]\r\n\r\n\r\nd1=1\r\n\r\nd2=2\r\n",
                 "a",
                 {"d1=1,,,,,,,,", "d2=2,,,,,,,,"}},
        RowsCase{"line without =", "[a]\r\nsome note\r\n", "a", {"some note=,,,,,,,,"}},
        RowsCase{"second = cuts the fields", "[a]\r\nd=1|2=3|4\r\n", "a", {"d=1,2,,,,,,,"}},
        RowsCase{"| in a value shifts, last field dropped",
                 "[a]\r\nd=1|2|3|4|5|6|7|8|9|10\r\n",
                 "a",
                 {"d=1,2,3,4,5,6,7,8,9"}},
        RowsCase{
            "a [ line ends the section", "[a]\r\nd1=1\r\n[junk\r\nd2=2\r\n", "a", {"d1=1,,,,,,,,"}},
        RowsCase{"case-sensitive", "[A]\r\nd=1\r\n", "a", {}},
        RowsCase{"header without lines", "[a]\r\n[b]\r\nd=1\r\n", "a", {}},
        RowsCase{"header line's rest joins the first line",
                 "[a]rest\r\nd=1\r\nd2=2\r\n",
                 "a",
                 {"restd=1,,,,,,,,", "d2=2,,,,,,,,"}},
        RowsCase{"header at the very end", "[a]", "a", {}},
        RowsCase{"stray LF stays in a line", "[a]\r\nd=1\n2\r\n", "a", {"d=1\n2,,,,,,,,"}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST(RemoveDomainSectionTest, CutsTheSectionOut) {
    struct Case {
        const char* text;
        const char* domain;
        const char* after;  // after CollapseBlankLines
    };
    // The section ends at the next [ at the start of a line, or directly behind the header, as
    // [a][b] shows. A domain that is not there removes nothing, yet the blank lines are still
    // collapsed. Deleting the only section leaves an empty text, so the program's file then holds
    // just its final CR LF.
    const Case cases[] = {
        {"[a]\r\nd=1\r\n[b]\r\nd=2\r\n[c]\r\nd=3\r\n\r\n", "b", "[a]\r\nd=1\r\n[c]\r\nd=3\r\n"},
        {"[a]\r\nd=1\r\n[b]\r\nd=2\r\n\r\n", "b", "[a]\r\nd=1\r\n"},
        {"[a]\r\nd=1\r\n\r\n", "a", ""},
        {"[a]\r\nd=1\r\n\r\n\r\n", "x", "[a]\r\nd=1\r\n"},
        {"", "a", ""},
        {"[a]\r\nd=1\r\n[junk\r\nd=2\r\n", "a", "[junk\r\nd=2\r\n"},
        {"[a][b]\r\nd=1\r\n", "a", "[b]\r\nd=1\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reference::DeleteDomainText(U(c.text), U(c.domain)), U(c.after)) << c.text;
        // ProgramDelete also checks that the bytes end in CR LF, including when the text left over
        // is empty.
        EXPECT_EQ(ProgramDelete(U(c.text), U(c.domain)), U(c.after)) << c.text;
    }
}

}  // namespace
}  // namespace orvex
