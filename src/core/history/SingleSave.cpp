// One save on the file's bytes (SaveHistoryBytes): the daily save's steps made inside
// the buffer the file was read into. Merged and streamed saves give exactly the bytes of
// these saves made one after the other.

#include <QStringView>
#include <algorithm>

#include "core/base/FileCodec.h"
#include "core/history/DayLine.h"
#include "core/history/HistoryLines.h"
#include "core/history/HistorySaves.h"

namespace orvex {
namespace {

using lines::Chars;
using lines::keyOf;
using lines::lineOf;
using lines::Piece;
using lines::pieceAt;

QString header(const QString& domain) { return QLatin1Char('[') + domain + QLatin1Char(']'); }

// The first occurrence of a header; in the bytes, only where a character begins.
qsizetype findHeader(QStringView text, QStringView h) { return text.indexOf(h); }
qsizetype findHeader(QByteArrayView bytes, QByteArrayView h) {
    for (qsizetype at = bytes.indexOf(h); at >= 0; at = bytes.indexOf(h, at + 1))
        if (IsCharBoundary(bytes, at)) return at;
    return -1;
}

// Today's line of a section as it stands: the first line of the section under header
// h whose key is today's date (the line the save replaces); nothing when there is none.
template <typename S>
std::optional<typename Chars<S>::View> findTodaysLine(const S& text, const S& h,
                                                      typename Chars<S>::View today) {
    using View = typename Chars<S>::View;
    const View t(text);
    const qsizetype at = findHeader(t, View(h));
    if (at < 0) return std::nullopt;
    for (qsizetype pos = at + h.size();;) {
        const Piece p = pieceAt(t, pos);
        const View line = lineOf(t, p);
        if (line.startsWith(u'[')) break;
        if (!line.isEmpty() && keyOf(line) == today) return line;
        if (p.next < 0) break;
        pos = p.next;
    }
    return std::nullopt;
}

// The save of today's line, made inside the text's own buffer: the text is changed
// where the line goes and collapsed in place, never rebuilt. Each change is the
// smallest one that gives, once blank lines are collapsed, the text that the save's
// steps describe (header and today's line being whole lines of their own).
template <typename S>
void saveInPlace(S& text, const S& h, const S& dayLine) {
    using View = typename Chars<S>::View;
    const S crLf = Chars<S>::crLf();
    if (lines::onlySpaces(text)) {
        text = h + crLf + dayLine;
        lines::collapseInPlace(text);
        return;
    }
    const qsizetype at = findHeader(View(text), View(h));
    if (at < 0) {
        // A new section at the end of the file.
        text.append(crLf + h + crLf + dayLine);
        lines::collapseInPlace(text);
        return;
    }

    // Today's line is the first line of the section whose key is today's date; it is
    // replaced where it stands, so the same line in another section is left alone.
    const View today = keyOf(View(dayLine));
    const qsizetype headerEnd = at + h.size();
    for (qsizetype pos = headerEnd;;) {
        const View t(text);
        const Piece p = pieceAt(t, pos);
        const View line = lineOf(t, p);
        if (line.startsWith(u'[')) break;
        if (!line.isEmpty() && keyOf(line) == today) {
            // A line on the header line itself gets a line of its own; the file's last
            // line gets its line break.
            S replacement = dayLine;
            if (p.begin == headerEnd) replacement.prepend(crLf);
            if (p.next < 0) replacement.append(crLf);
            text.replace(p.begin, p.end - p.begin, replacement);
            lines::collapseInPlace(text);
            return;
        }
        if (p.next < 0) break;
        pos = p.next;
    }

    // No line for today: it goes after the section's last line, before the next header.
    // Edits from the back, so that the earlier positions stay valid.
    const lines::SectionBounds s = lines::sectionAfter(View(text), headerEnd);
    const bool hasPieces = s.nextHeader != headerEnd;
    const bool restOnHeaderLine = hasPieces && headerEnd < text.size() &&
                                  !View(text).sliced(headerEnd).startsWith(View(crLf));
    if (s.nextHeader < 0) {
        text.append(crLf + dayLine + crLf);
    } else {
        if (pieceAt(View(text), s.nextHeader).next < 0)
            text.append(crLf);  // the header ends the text
        S inserted = crLf + dayLine;
        if (!hasPieces) inserted.append(crLf);
        text.insert(s.bodyEnd, inserted);
    }
    if (restOnHeaderLine) text.insert(headerEnd, crLf);
    lines::collapseInPlace(text);
}

std::optional<QString> todaysLineOfText(const QString& text, const QString& domain,
                                        const QString& date) {
    const auto line = findTodaysLine(text, header(domain), QStringView(date));
    return line ? std::optional<QString>(line->toString()) : std::nullopt;
}

}  // namespace

QByteArray SaveDayLineBytes(QByteArray bytes, const QString& domain, const QString& dayLine) {
    const QString h = header(domain);
    const QByteArray hBytes = EncodeFileText(h);
    const QByteArray lineBytes = EncodeFileText(dayLine);
    if (DecodeFileBytes(hBytes) == h && DecodeFileBytes(lineBytes) == dayLine) {
        saveInPlace(bytes, hBytes, lineBytes);
    } else {
        // A header or line the file's encoding cannot hold as it is: only the text finds
        // (or misses) it exactly.
        QString text = DecodeFileBytes(bytes);
        saveInPlace(text, h, dayLine);
        bytes = EncodeFileText(text);
    }
    bytes.append("\r\n", 2);
    return bytes;
}

QByteArray SaveHistoryBytes(QByteArray bytes, const QString& domain, const QString& date,
                            const SiteMetrics& metrics, const SlotMask& keep) {
    std::optional<QString> earlier;
    if (std::find(keep.begin(), keep.end(), true) != keep.end()) {
        const QString h = header(domain);
        const QByteArray hBytes = EncodeFileText(h);
        if (DecodeFileBytes(hBytes) == h) {
            const QByteArray dateBytes = EncodeFileText(date);
            if (const auto found = findTodaysLine(bytes, hBytes, QByteArrayView(dateBytes)))
                earlier = DecodeFileBytes(found->toByteArray());
        } else {
            earlier = todaysLineOfText(DecodeFileBytes(bytes), domain, date);
        }
    }
    return SaveDayLineBytes(std::move(bytes), domain,
                            DayLine(date, KeepEarlierValues(metrics, keep, earlier)));
}

}  // namespace orvex
