// The encoding of the files the program writes: GBK where GBK holds a character,
// GB18030 beyond it, and every byte of a damaged file back as it was.

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <optional>
#include <random>

#include "core/base/FileCodec.h"
#include "core/base/TextCodec.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(FileCodecTest, GbkTextReadsAndWritesAsGbk) {
    const QString text = U("[站长工具.中国]\r\n2011-2-25=一百/二十|镕|€|ＡＢ|¥|X");
    const QByteArray gbk = EncodeGbk(text);
    EXPECT_EQ(DecodeFileBytes(gbk), DecodeGbk(gbk));
    EXPECT_EQ(DecodeFileText(gbk), DecodeGbk(gbk));
    EXPECT_EQ(EncodeFileText(DecodeFileBytes(gbk)), gbk);
    // Where GBK holds every character, the bytes are GBK's.
    const QString chinese = U("[站长工具.中国]\r\n2011-2-25=一百/二十|镕|€|ＡＢ|X");
    EXPECT_EQ(EncodeFileText(chinese), EncodeGbk(chinese));
}

// A text of scripts GBK lacks round-trips, and its bytes are what ICU's GB18030 makes
// of it (ICU decodes them back too).
TEST(FileCodecTest, Gb18030RoundTrip) {
    const QString text =
        U("한국어 😀🎉 镕中文 Ελληνικά Кириллица ไทย हिन्दी ß ø \U0001F9D1\u200D\U0001F4BB 𠀀 "
          "\U0010FFFD");
    const QByteArray bytes = EncodeFileText(text);
    EXPECT_EQ(bytes, QByteArray(QStringEncoder("GB18030").encode(text)));
    EXPECT_EQ(DecodeFileBytes(bytes), text);
    EXPECT_EQ(DecodeFileText(bytes), text);
    QStringDecoder icu("GB18030");
    EXPECT_EQ(QString(icu.decode(bytes)), text);
    // Hangul takes four bytes, an emoji four.
    EXPECT_EQ(EncodeFileText(U("한")), QByteArray("\x83\x36\x84\x33", 4));
    EXPECT_EQ(EncodeFileText(U("😀")), QByteArray("\x94\x39\xFC\x36", 4));
}

// Every character of Unicode comes back from its bytes, but for the handful whose
// GB18030 form is two bytes that GBK reads as another character (and lone surrogates).
TEST(FileCodecTest, EveryCharacterComesBack) {
    QString bmp;
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c)) bmp.append(QChar(char16_t(c)));
    const QString back = DecodeFileBytes(EncodeFileText(bmp));
    ASSERT_EQ(back.size(), bmp.size());
    QStringList lost;
    for (qsizetype i = 0; i < bmp.size(); ++i)
        if (back[i] != bmp[i]) lost << QString::number(bmp[i].unicode(), 16);
    for (const QString& code : lost)
        EXPECT_EQ(back[bmp.indexOf(QChar(char16_t(code.toUInt(nullptr, 16))))], u'?');
    std::printf("[ figures  ] %lld of %lld BMP characters have no form of their own: %s\n",
                (long long)lost.size(), (long long)bmp.size(), qPrintable(lost.join(u' ')));
    EXPECT_LT(lost.size(), 100);

    QString beyond;
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) beyond.append(QChar::fromUcs4(c));
    EXPECT_EQ(DecodeFileBytes(EncodeFileText(beyond)), beyond);
    EXPECT_EQ(EncodeFileText(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")),
              QByteArray("a?b"));
}

TEST(FileCodecTest, AnyBytesComeBackUnchanged) {
    std::mt19937 random(11);
    // Digits and lead bytes often, so that broken four-byte sequences come up.
    const char frequent[] = {'\x81', '\x84', '\x90', '\xE3', '\xFE', '0',
                             '5',    '9',    '\r',   '\n',   '['};
    for (int k = 0; k < 2000; ++k) {
        QByteArray bytes;
        const int size = int(random() % 64);
        for (int i = 0; i < size; ++i)
            bytes.append(random() % 2 ? frequent[random() % sizeof frequent]
                                      : char(random() % 256));
        ASSERT_EQ(EncodeFileText(DecodeFileBytes(bytes)), bytes) << bytes.toHex().toStdString();
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(EncodeFileText(DecodeFileBytes(all)), all);
    // The reading form shows what is no character as U+FFFD.
    EXPECT_EQ(DecodeFileText(QByteArray("a\xFF"
                                        "b\x81\x30"
                                        "c",
                                        6)),
              U("a\uFFFDb\uFFFD0c"));
}

// Character starts in bytes, where the digits of a four-byte character are no start.
TEST(FileCodecTest, CharacterBoundaries) {
    const QByteArray bytes = EncodeFileText(U("a한1中[😀]"));
    ASSERT_EQ(bytes.size(), 1 + 4 + 1 + 2 + 1 + 4 + 1);
    const bool starts[] = {true, true, false, false, false, true, true, false,
                           true, true, false, false, false, true, true};
    for (qsizetype pos = 0; pos <= bytes.size(); ++pos)
        EXPECT_EQ(IsCharBoundary(bytes, pos), starts[pos]) << pos;
    // "[" as the trail of a two-byte character, "5" inside a four-byte one.
    EXPECT_FALSE(IsCharBoundary(QByteArray("\x81[a]"), 1));
    EXPECT_FALSE(IsCharBoundary(QByteArray("\x81\x35\x81\x30"
                                           "5",
                                           5),
                                3));
    EXPECT_TRUE(IsCharBoundary(QByteArray("\x81\x35\x81\x30"
                                          "5",
                                          5),
                               4));
}

// The files people write: UTF-8 when the bytes are valid UTF-8, otherwise GBK (read as
// GB18030, its superset).
TEST(TextCodecTest, Utf8WhenValidElseGbk) {
    struct Case {
        QByteArray bytes;
        bool utf8;
        std::optional<QString> text;  // std::nullopt: what GBK reads
    };
    const Case cases[] = {
        {QByteArray(), true, QString()},
        {QByteArray("a.example\r\n"), true, U("a.example\r\n")},
        {U("例子.example").toUtf8(), true, U("例子.example")},
        {QByteArray("\xEF\xBB\xBF") + U("例子").toUtf8(), true, U("例子")},
        {EncodeGbk(U("例子.example\r\n站长.example")), false, U("例子.example\r\n站长.example")},
        {QByteArray(QStringEncoder("GB18030").encode(U("한국.kr"))), false, U("한국.kr")},
        {QByteArray("\xED\xA0\x80"), false, std::nullopt},      // an encoded surrogate is no UTF-8
        {QByteArray("\xC0\xAF"), false, std::nullopt},          // nor an overlong "/"
        {QByteArray("\xF4\x90\x80\x80"), false, std::nullopt},  // nor beyond U+10FFFF
        {QByteArray("\xE4\xBE"), false, std::nullopt},          // nor a sequence cut off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(IsValidUtf8(c.bytes), c.utf8);
        EXPECT_EQ(DecodeUtf8OrGbk(c.bytes), c.text.value_or(DecodeGbk(c.bytes)));
    }
}

}  // namespace
}  // namespace orvex
