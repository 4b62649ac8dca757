#pragma once
// The text cuts of the detail query and the weight tool, and the number reading they
// share. Pure functions on texts already fetched; safe on any thread.

#include <QString>
#include <QStringView>
#include <optional>

#include "core/fetch/BoundedValue.h"

namespace orvex {

// The piece of text after the k-th occurrence of start (occurrences counted left to
// right without overlap, exact and case-sensitive) and before the next occurrence (or
// the end of the text), cut at the first occurrence of end inside that piece.
//
// Piece 0 is the text before the first occurrence. Fails (std::nullopt) when the text
// holds fewer than k occurrences of start, when piece k is empty, and when k < 0. An
// empty start occurs nowhere. When end does not occur in the piece, the whole piece is
// the result; when the piece begins with end, the empty text. An empty end cuts
// nothing off (the whole piece), as the count probe treats it.
//
// The result is a value that may reach a widget or a file, so it is bounded:
// BoundText(result, maxLength), kMaxValueLength unless the caller cuts a larger piece
// that it cuts again.
//
// One forward scan: the work is linear in the text up to the end of piece k.
std::optional<QString> CutBetween(QStringView text, QStringView start, QStringView end, int k,
                                  qsizetype maxLength = kMaxValueLength);

// A value as the window reads a number typed or cut from a page: optional blanks
// around it, an optional sign, digits in which digit-group commas may stand between
// digits, and an optional decimal fraction (".5", "12.5"). Returns the plain decimal
// form (commas and blanks removed, "+" dropped), or std::nullopt when the text is not
// a number ("", "abc", "1,", "12x").
std::optional<QString> PlainNumber(QStringView text);

// A plain decimal number (as PlainNumber gives it) times a small factor, computed on
// the digits so that no count is too large or loses precision: "1200" × 7 = "8400",
// "-0.5" × 7 = "-3.5". Leading zeros and trailing fraction zeros are dropped.
QString MultiplyPlainNumber(const QString& plain, int factor);

}  // namespace orvex
