#include "core/history/HistoryBytes.h"

#include "core/base/FileCodec.h"

#include <algorithm>
#include <cstring>

namespace orvex {
namespace {

const uchar* dataOf(QByteArrayView bytes) { return reinterpret_cast<const uchar*>(bytes.data()); }

// A byte below 0x80 that is no digit is always the end of a character: it is one, or
// the second byte of a two-byte one. Digits may be the second or fourth byte of a
// four-byte character, bytes from 0x80 on any byte of a character.
bool endsCharacter(uchar b) { return b < 0x80 && (b < '0' || b > '9'); }

qsizetype findIn(QByteArrayView bytes, QByteArrayView needle, qsizetype from) {
    if (from < 0) from = 0;
    if (from > bytes.size() || needle.size() > bytes.size() - from) return -1;
    const void* hit = ::memmem(bytes.data() + from, size_t(bytes.size() - from), needle.data(), size_t(needle.size()));
    return hit ? static_cast<const char*>(hit) - bytes.data() : -1;
}

qsizetype findByte(QByteArrayView bytes, char b, qsizetype from, qsizetype end) {
    if (from >= end) return -1;
    const void* hit = std::memchr(bytes.data() + from, b, size_t(end - from));
    return hit ? static_cast<const char*>(hit) - bytes.data() : -1;
}

constexpr QByteArrayView kCrLf("\r\n", 2);
constexpr QByteArrayView kBlankLine("\r\n\r\n", 4);

QString headerText(const QString& domain) { return QLatin1Char('[') + domain + QLatin1Char(']'); }

// The header's bytes, or nothing when the text cannot stand in the file as it is: then
// no decoded file holds it (a text that occurs in a decoded file encodes to the bytes it
// came from and decodes back to itself), so the domain has no section.
std::optional<QByteArray> headerBytes(const QString& domain) {
    const QString h = headerText(domain);
    QByteArray bytes = EncodeFileText(h);
    if (DecodeFileBytes(bytes) != h) return std::nullopt;
    return bytes;
}

QByteArray copyOf(QByteArrayView bytes, qsizetype begin, qsizetype end) {
    return QByteArray(bytes.data() + begin, end - begin);
}

}  // namespace

bool CharBoundaryScan::at(qsizetype pos) {
    const qsizetype size = m_bytes.size();
    if (pos <= 0 || pos >= size) return pos == 0 || pos == size;
    if (pos < m_known) m_known = 0;   // asked out of order: start afresh
    const uchar* d = dataOf(m_bytes);
    qsizetype i = pos;
    while (i > m_known && !endsCharacter(d[i - 1])) --i;
    qsizetype last = i;
    while (i < pos) {
        last = i;
        i += FileCharLength(m_bytes, i);
    }
    // Where the last character walked over begins is at or before pos either way.
    m_known = i == pos ? pos : last;
    return i == pos;
}

qsizetype FindHeaderBytes(QByteArrayView bytes, QByteArrayView header, qsizetype from) {
    CharBoundaryScan scan(bytes);
    for (qsizetype at = findIn(bytes, header, from); at >= 0; at = findIn(bytes, header, at + 1))
        if (scan.at(at)) return at;
    return -1;
}

qsizetype NextHeaderPiece(QByteArrayView bytes, qsizetype headerEnd) {
    const qsizetype size = bytes.size();
    if (headerEnd < size && bytes[headerEnd] == '[') return headerEnd;
    for (qsizetype pos = headerEnd;;) {
        const qsizetype crlf = findIn(bytes, kCrLf, pos);
        if (crlf < 0) return -1;
        pos = crlf + 2;
        if (pos < size && bytes[pos] == '[') return pos;
    }
}

SectionSpan FindDomainSection(QByteArrayView bytes, const QString& domain) {
    SectionSpan span;
    const std::optional<QByteArray> h = headerBytes(domain);
    if (!h) return span;
    const qsizetype at = FindHeaderBytes(bytes, *h);
    if (at < 0) return span;
    span.begin = at;
    span.headerEnd = at + h->size();
    const qsizetype next = NextHeaderPiece(bytes, span.headerEnd);
    span.last = next < 0;
    span.end = next < 0 ? bytes.size() : next;
    return span;
}

QStringList ListHistoryDomainsInBytes(QByteArrayView bytes) {
    // Blanks at both ends go first, then the text is split at CR LF; a blank is never
    // part of a character, so these are the text's own blanks.
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && bytes[begin] == ' ') ++begin;
    while (end > begin && bytes[end - 1] == ' ') --end;

    QStringList domains;
    for (qsizetype p = findByte(bytes, '[', begin, end); p >= 0; p = findByte(bytes, '[', p + 1, end)) {
        // Only a "[" that begins a line names a domain; a line begins where a character does.
        if (p != begin && !(p - 2 >= begin && bytes[p - 2] == '\r' && bytes[p - 1] == '\n')) continue;
        // The name runs to the line's next "[" or its end, the domain to the name's first
        // "]" (or the name's end): the first of them that begins a character. An empty
        // name gives nothing, an empty domain ("[]") is listed.
        auto lineEndsAt = [&](qsizetype i) { return i >= end || (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n'); };
        if (lineEndsAt(p + 1) || bytes[p + 1] == '[') continue;
        qsizetype i = p + 1;
        while (!lineEndsAt(i) && bytes[i] != '[' && bytes[i] != ']') i += FileCharLength(bytes, i);
        domains.append(DecodeFileBytes(copyOf(bytes, p + 1, std::min(i, end))));
    }
    return domains;
}

std::vector<HistoryRow> DomainHistoryRowsInBytes(QByteArrayView bytes, const std::optional<QString>& domain) {
    if (!domain) return {};
    const SectionSpan span = FindDomainSection(bytes, *domain);
    if (!span.found()) return {};
    // The section decoded alone reads as it does inside the decoded file: it begins and
    // ends where characters do, and the table's steps see one more line break at its end
    // at most, which makes no row.
    return DomainHistoryRows(DecodeFileBytes(copyOf(bytes, span.begin, span.end)), domain);
}

qsizetype FindBlankLineBytes(QByteArrayView bytes, qsizetype from) { return findIn(bytes, kBlankLine, from); }

void CollapseBlankLinesInBytes(QByteArray& bytes) {
    // Every run of line breaks becomes one, as the repeated replacement leaves it; the
    // text moves down inside its own buffer.
    qsizetype hit = FindBlankLineBytes(bytes, 0);
    if (hit < 0) return;
    const qsizetype size = bytes.size();
    char* d = bytes.data();
    qsizetype write = hit + 2;
    qsizetype read = hit + 2;
    for (;;) {
        while (read + 1 < size && d[read] == '\r' && d[read + 1] == '\n') read += 2;
        hit = FindBlankLineBytes(QByteArrayView(d, size), read);
        const qsizetype end = hit < 0 ? size : hit + 2;
        std::memmove(d + write, d + read, size_t(end - read));
        write += end - read;
        read = end;
        if (hit < 0) break;
    }
    bytes.truncate(write);
}

void DeleteDomainSectionInBytes(QByteArray& bytes, const QString& domain) {
    const SectionSpan span = FindDomainSection(bytes, domain);
    if (span.found()) {
        // The text before the header and the one after the section meet at two "[",
        // neither of which any byte before it can join into a character.
        if (span.last)
            bytes.truncate(span.begin);
        else
            bytes.remove(span.begin, span.end - span.begin);
    }
    CollapseBlankLinesInBytes(bytes);
    bytes.append(kCrLf.data(), kCrLf.size());
}

FileValue<QStringList> ReadHistoryDomains(const QString& dataDir) {
    FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir);
    if (!bytes) return bytes.error();
    QStringList domains = ListHistoryDomainsInBytes(*bytes);
    *bytes = QByteArray();
    return domains;
}

FileValue<std::vector<HistoryRow>> ReadDomainHistoryRows(const QString& dataDir, const std::optional<QString>& domain) {
    FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir);
    if (!bytes) return bytes.error();
    std::vector<HistoryRow> rows = DomainHistoryRowsInBytes(*bytes, domain);
    *bytes = QByteArray();
    return rows;
}

FileValue<HistoryListing> ReadHistoryListing(const QString& dataDir) {
    FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir);
    if (!bytes) return bytes.error();
    HistoryListing listing;
    listing.domains = ListHistoryDomainsInBytes(*bytes);
    if (!listing.domains.isEmpty()) listing.rows = DomainHistoryRowsInBytes(*bytes, listing.domains.first());
    *bytes = QByteArray();
    return listing;
}

}  // namespace orvex
