#pragma once
// Numbers as result pages print them, and the whole number a value text holds.
//
// A printed number: ASCII or full-width digits; digit groups of three after a first
// group of one to three digits, joined by one separator used throughout the number
// ("," "，" "." "'" "’", a blank, a no-break or a thin space: "3 600 000",
// "449.000.000", "12'345"); or a decimal part followed by 万 or 亿 ("1.2万" is
// 12000); 亿 may be followed by a number of 万 ("3亿2000万" is 320000000). A first
// group of "0" takes no separator, so "0.074" is no 74.
//
// The whole number of a value text, as people read the values of the window: the first
// printed number of the text ("约 9,222 " is 9222, "收录0页" is 0, "1.2万" is 12000).
// Texts without a digit ("X", "...", blanks, the empty text) hold none, which is not
// zero. Pure; any thread.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace orvex {

// The value of c as a decimal digit (ASCII or full-width), or -1.
int DigitValue(QChar c);

// One printed number read at a position of a text.
struct PrintedNumber {
    qsizetype begin = 0;  // where it starts (a digit)
    qsizetype end = 0;    // one past its last character (a digit, 万 or 亿)
    QString digits;       // its value in ASCII digits, no leading zeros ("0" for zero)
    // It ends cleanly: no digit, and no separator or decimal point followed by a digit,
    // stands right after it. "4,5" and "1,0000" are not read whole.
    bool whole = true;
};

// The number that starts at pos, which must be a digit; std::nullopt otherwise, and
// for a decimal part that does not make a whole number ("1.23456万").
std::optional<PrintedNumber> ReadPrintedNumber(QStringView text, qsizetype pos);

// The value of digits as an integer when it is at most 2^53 (what a double or a JSON
// number holds exactly); std::nullopt beyond.
std::optional<qint64> DigitsValue(const QString& digits);

// The digits of the first printed number of text without leading zeros ("0" for zero),
// whatever their length; std::nullopt when the text holds no digit.
std::optional<QString> WholeNumberDigits(QStringView text);

// The same number as an integer; std::nullopt also for a number beyond 2^53.
std::optional<qint64> WholeNumber(QStringView text);

}  // namespace orvex
