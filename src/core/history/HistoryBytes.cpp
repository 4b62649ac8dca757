#include "core/history/HistoryBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "core/base/AtomicFile.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryFile.h"
#include "core/history/HistoryLines.h"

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
    const void* hit = ::memmem(bytes.data() + from, size_t(bytes.size() - from), needle.data(),
                               size_t(needle.size()));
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
    if (pos < m_known) m_known = 0;  // asked out of order: start afresh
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
    for (qsizetype p = findByte(bytes, '[', begin, end); p >= 0;
         p = findByte(bytes, '[', p + 1, end)) {
        // Only a "[" that begins a line names a domain; a line begins where a character does.
        if (p != begin && !(p - 2 >= begin && bytes[p - 2] == '\r' && bytes[p - 1] == '\n'))
            continue;
        // The name runs to the line's next "[" or its end, the domain to the name's first
        // "]" (or the name's end): the first of them that begins a character. An empty
        // name gives nothing, an empty domain ("[]") is listed.
        auto lineEndsAt = [&](qsizetype i) {
            return i >= end || (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n');
        };
        if (lineEndsAt(p + 1) || bytes[p + 1] == '[') continue;
        qsizetype i = p + 1;
        while (!lineEndsAt(i) && bytes[i] != '[' && bytes[i] != ']') i += FileCharLength(bytes, i);
        domains.append(DecodeFileBytes(copyOf(bytes, p + 1, std::min(i, end))));
    }
    return domains;
}

std::vector<HistoryRow> DomainHistoryRowsInBytes(QByteArrayView bytes,
                                                 const std::optional<QString>& domain) {
    if (!domain) return {};
    const SectionSpan span = FindDomainSection(bytes, *domain);
    if (!span.found()) return {};
    // The section decoded alone reads as it does inside the decoded file: it begins and
    // ends where characters do, and the table's steps see one more line break at its end
    // at most, which makes no row.
    return SectionRows(QStringView(DecodeFileBytes(copyOf(bytes, span.begin, span.end)))
                           .sliced(headerText(*domain).size()));
}

void ReleaseFileBuffer(QByteArray& bytes) {
    constexpr qsizetype kLarge = 16 * 1024 * 1024;
    constexpr std::uintptr_t kStep = 4 * 1024 * 1024;
    if (bytes.capacity() >= kLarge && bytes.isDetached()) {
        // The pages wholly inside the buffer, which is freed right after: nothing reads
        // them again.
        const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::uintptr_t from = (begin + page - 1) & ~(page - 1);
        const std::uintptr_t to = (begin + std::uintptr_t(bytes.capacity())) & ~(page - 1);
        for (std::uintptr_t at = from; at < to; at += kStep)
            ::madvise(reinterpret_cast<void*>(at), size_t(std::min(kStep, to - at)), MADV_DONTNEED);
    }
    bytes = QByteArray();
}

qsizetype FindBlankLineBytes(QByteArrayView bytes, qsizetype from) {
    return findIn(bytes, kBlankLine, from);
}

void CollapseBlankLinesInBytes(QByteArray& bytes) {
    lines::collapseInPlace(
        bytes, [](QByteArrayView b, qsizetype from) { return FindBlankLineBytes(b, from); });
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

namespace {

// history.txt read a piece at a time: the bytes from the last place a scan may still
// need to the end of what has been read. What lies before that is let go, so a scan of
// the whole file holds one piece of it (plus the line it stands in) at a time.
class StreamedFile {
public:
    StreamedFile(QString path, qsizetype chunk)
        : m_path(std::move(path)), m_chunk(std::max<qsizetype>(chunk, 1)) {}
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;
    ~StreamedFile() {
        if (m_fd >= 0) ::close(m_fd);
    }

    // Opens the file; a missing one is created empty, as ReadHistoryBytes does. An error
    // when it exists but cannot be read, or is no regular file.
    std::optional<FileError> open() {
        const QByteArray name = QFile::encodeName(m_path);
        do {
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) {
            const int err = errno;
            if (err != ENOENT && err != ENOTDIR)
                return FileError::FromErrno(FileError::Action::Read, m_path, err);
            QFile file(m_path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) file.close();
            m_end = true;
            return std::nullopt;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return FileError::FromErrno(FileError::Action::Read, m_path, errno);
        if (!S_ISREG(st.st_mode))
            return FileError{FileError::Action::Read, m_path, NotRegularReason(st.st_mode),
                             S_ISDIR(st.st_mode) ? EISDIR : 0};
        return std::nullopt;
    }

    // The bytes held, and the file offset of the first of them.
    QByteArrayView bytes() const { return m_buffer; }
    qsizetype base() const { return m_base; }
    qsizetype held() const { return m_base + m_buffer.size(); }  // the offset after them
    bool atEnd() const { return m_end; }
    const std::optional<FileError>& error() const { return m_error; }

    // Reads the next piece; false at the end of the file (or after a read error).
    bool more() {
        if (m_end) return false;
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + m_chunk);
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer.data() + old, size_t(m_chunk));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) m_error = FileError::FromErrno(FileError::Action::Read, m_path, errno);
            m_buffer.resize(old + std::max<ssize_t>(n, 0));
            if (n <= 0) m_end = true;
            return n > 0;
        }
    }
    // Makes the bytes up to offset end (exclusive) held; false when the file ends first.
    bool reach(qsizetype end) {
        while (held() < end)
            if (!more()) return false;
        return true;
    }
    // Lets go of the bytes before offset keep, or of fewer: what stays begins where a
    // character begins (after a byte that always ends one), so scans of what stays see
    // the characters the decoder sees.
    void release(qsizetype keep) {
        qsizetype q = std::min(keep - m_base, m_buffer.size());
        while (q > 0 && !endsCharacter(uchar(m_buffer[q - 1]))) --q;
        if (q <= 0) return;
        m_buffer.remove(0, q);
        m_base += q;
    }

private:
    QString m_path;
    qsizetype m_chunk;
    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_base = 0;
    bool m_end = false;
    std::optional<FileError> m_error;
};

// The longest look ahead that deciding one character takes.
constexpr qsizetype kCharLookahead = 4;

// The domains of the file's header lines, read as a stream.
FileValue<QStringList> streamDomains(StreamedFile& f) {
    QStringList domains;
    // Blanks at the start go first; those at the end are seen when a name reaches it.
    qsizetype begin = 0;
    for (;; ++begin) {
        if (!f.reach(begin + 1)) {
            if (f.error()) return *f.error();
            return domains;
        }
        if (f.bytes()[begin - f.base()] != ' ') break;
    }
    qsizetype from = begin;  // the next "[" to look at
    for (;;) {
        const QByteArrayView b = f.bytes();
        const qsizetype base = f.base();
        bool needMore = false;
        for (qsizetype p = findByte(b, '[', from - base, b.size()); p >= 0;
             p = findByte(b, '[', p + 1, b.size())) {
            from = base + p + 1;
            const qsizetype at = base + p;
            if (at != begin && !(at - 2 >= begin && b[p - 2] == '\r' && b[p - 1] == '\n')) continue;
            // The name runs to the line's next "[" or its end, the domain to its first
            // "]": as on the whole bytes (ListHistoryDomainsInBytes), with the blanks at
            // the file's end trimmed off where the name reaches the end.
            qsizetype i = p + 1;
            bool complete = false;
            bool closed = false;  // ended by its "]": an empty domain is one ("[]")
            for (;;) {
                if (i + kCharLookahead > b.size() && !f.atEnd()) break;  // more bytes first
                if (i >= b.size()) {
                    complete = true;
                    while (i > p + 1 && b[i - 1] == ' ') --i;
                    break;
                }
                const char c = b[i];
                if (c == '[' || c == ']' || (c == '\r' && i + 1 < b.size() && b[i + 1] == '\n')) {
                    complete = true;
                    closed = c == ']';
                    break;
                }
                i += FileCharLength(b, i);
            }
            if (!complete) {
                from = at;
                needMore = true;
                break;
            }
            if (i > p + 1 || closed) domains.append(DecodeFileBytes(copyOf(b, p + 1, i)));
        }
        if (!needMore) from = std::max(from, f.held());
        if (f.atEnd() && !needMore) break;
        // Two bytes before the next "[" tell whether it begins a line.
        f.release(from - 2);
        if (!f.more() && !needMore) break;
    }
    if (f.error()) return *f.error();
    return domains;
}

// Where header (a section's header bytes) first stands in the file, read as a stream,
// where a character begins; -1 when it does not. Holds one piece of the file at a time.
FileValue<qsizetype> findStreamedHeader(StreamedFile& f, const QByteArray& header) {
    const qsizetype need = std::max(header.size(), kCharLookahead);
    qsizetype from = 0;
    for (;;) {
        const QByteArrayView b = f.bytes();
        const qsizetype base = f.base();
        CharBoundaryScan scan(b);  // what is held begins where a character does
        bool needMore = false;
        for (qsizetype p = findByte(b, '[', from - base, b.size()); p >= 0;
             p = findByte(b, '[', p + 1, b.size())) {
            if (p + need > b.size() && !f.atEnd()) {
                from = base + p;
                needMore = true;
                break;
            }
            from = base + p + 1;
            if (b.sliced(p).startsWith(header) && scan.at(p)) return base + p;
        }
        if (!needMore) from = f.held();
        if (f.atEnd()) {
            if (f.error()) return *f.error();
            return qsizetype(-1);
        }
        f.release(from);
        f.more();
    }
}

// The table of domain's section, read as a stream up to the end of its section.
FileValue<std::vector<HistoryRow>> streamRows(StreamedFile& f,
                                              const std::optional<QString>& domain) {
    const std::optional<QByteArray> h = domain ? headerBytes(*domain) : std::nullopt;
    if (!h) return std::vector<HistoryRow>();
    const FileValue<qsizetype> found = findStreamedHeader(f, *h);
    if (!found) return found.error();
    const qsizetype at = *found;
    if (at < 0) return std::vector<HistoryRow>();
    // The section runs to the next piece that begins with "[" (NextHeaderPiece).
    f.release(at);
    const qsizetype headerEnd = at + h->size();
    qsizetype end = -1;
    if (f.reach(headerEnd + 1) && f.bytes()[headerEnd - f.base()] == '[') end = headerEnd;
    for (qsizetype pos = headerEnd; end < 0;) {
        const QByteArrayView b = f.bytes();
        const qsizetype crlf = findIn(b, kCrLf, pos - f.base());
        if (crlf < 0 || crlf + 3 > b.size()) {
            if (f.atEnd()) {
                end = f.held();
                break;
            }
            if (crlf < 0) pos = std::max(pos, f.held() - 1);
            f.more();
            continue;
        }
        pos = f.base() + crlf + 2;
        if (b[crlf + 2] == '[') end = pos;
    }
    if (f.error()) return *f.error();
    const QByteArrayView b = f.bytes();
    return SectionRows(QStringView(DecodeFileBytes(copyOf(b, at - f.base(), end - f.base())))
                           .sliced(headerText(*domain).size()));
}

}  // namespace

FileValue<QStringList> ReadHistoryDomains(const QString& dataDir, qsizetype chunk) {
    StreamedFile f(HistoryPath(dataDir), chunk);
    if (const std::optional<FileError> error = f.open()) return *error;
    return streamDomains(f);
}

FileValue<std::vector<HistoryRow>> ReadDomainHistoryRows(const QString& dataDir,
                                                         const std::optional<QString>& domain,
                                                         qsizetype chunk) {
    StreamedFile f(HistoryPath(dataDir), chunk);
    if (const std::optional<FileError> error = f.open()) return *error;
    return streamRows(f, domain);
}

FileResult ForEachHistorySection(
    const QString& dataDir, const std::function<bool(QByteArrayView bytes, bool section)>& visit,
    qsizetype chunk) {
    StreamedFile f(HistoryPath(dataDir), chunk);
    if (const std::optional<FileError> error = f.open()) return *error;
    // Blanks at the start go first, as the domain list trims them.
    qsizetype begin = 0;
    for (;; ++begin) {
        if (!f.reach(begin + 1)) {
            if (f.error()) return *f.error();
            return {};
        }
        if (f.bytes()[begin - f.base()] != ' ') break;
    }
    // A "[" after CR LF begins a character (CR and LF always end one).
    qsizetype start = begin;  // where the piece being gathered begins
    bool section = f.bytes()[begin - f.base()] == '[';
    qsizetype cursor = begin;
    // The next "[" that follows a CR LF, on the bytes held: a "[" is rare outside headers.
    auto nextHeader = [](QByteArrayView b, qsizetype from) -> qsizetype {
        for (qsizetype p = findByte(b, '[', std::max<qsizetype>(from + 2, 2), b.size()); p >= 0;
             p = findByte(b, '[', p + 1, b.size()))
            if (b[p - 2] == '\r' && b[p - 1] == '\n') return p - 2;
        return -1;
    };
    for (;;) {
        const QByteArrayView b = f.bytes();
        const qsizetype hit = nextHeader(b, cursor - f.base());
        if (hit >= 0) {
            const qsizetype next = f.base() + hit + 2;
            if (next > start && !visit(b.sliced(start - f.base(), next - start), section))
                return {};
            start = next;
            section = true;
            cursor = next;
            continue;
        }
        cursor = std::max(cursor, f.held() - 2);
        // What was visited goes before the next piece comes, once per piece.
        f.release(start);
        if (!f.more()) break;
    }
    if (f.error()) return *f.error();
    if (f.held() > start) visit(f.bytes().sliced(start - f.base()), section);
    return {};
}

void ForEachSectionInBytes(QByteArrayView bytes,
                           const std::function<bool(QByteArrayView bytes, bool section)>& visit) {
    qsizetype begin = 0;
    while (begin < bytes.size() && bytes[begin] == ' ') ++begin;
    if (begin >= bytes.size()) return;
    constexpr QByteArrayView kHeaderStart("\r\n[", 3);
    qsizetype start = begin;
    bool section = bytes[begin] == '[';
    for (qsizetype hit = findIn(bytes, kHeaderStart, begin); hit >= 0;
         hit = findIn(bytes, kHeaderStart, hit + 2)) {
        const qsizetype next = hit + 2;
        if (next > start && !visit(bytes.sliced(start, next - start), section)) return;
        start = next;
        section = true;
    }
    if (bytes.size() > start) visit(bytes.sliced(start), section);
}

FileValue<HistoryListing> ReadHistoryListing(const QString& dataDir, qsizetype chunk) {
    FileValue<QStringList> domains = ReadHistoryDomains(dataDir, chunk);
    if (!domains) return domains.error();
    HistoryListing listing;
    listing.domains = *std::move(domains);
    if (listing.domains.isEmpty()) return listing;
    // The first domain's section is as a rule the file's first: its read stops there.
    FileValue<std::vector<HistoryRow>> rows =
        ReadDomainHistoryRows(dataDir, listing.domains.first(), chunk);
    if (!rows) return rows.error();
    listing.rows = *std::move(rows);
    return listing;
}

namespace {

// The blank-line collapse as the bytes pass: a CR LF that would follow a CR LF already
// written is dropped, so every run of line breaks leaves one. Runs without a CR are
// passed on whole; what is passed on goes out in pieces of about kBufferSize bytes.
class CollapsingWriter {
public:
    static constexpr qsizetype kBufferSize = 1024 * 1024;
    explicit CollapsingWriter(const AtomicFileSink& sink) : m_sink(sink) {
        m_out.reserve(kBufferSize + 4);
    }

    bool put(QByteArrayView bytes) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p < end) {
            if (m_pendingCr) {
                m_pendingCr = false;
                if (*p == '\n') {
                    ++p;
                    if (!m_endsCrLf) {
                        m_out.append("\r\n", 2);
                        m_endsCrLf = true;
                    }
                    continue;
                }
                m_out.append('\r');
                m_endsCrLf = false;
            }
            const void* cr = std::memchr(p, '\r', size_t(end - p));
            const char* stop = cr ? static_cast<const char*>(cr) : end;
            if (stop > p) {
                m_out.append(p, stop - p);
                m_endsCrLf = false;
            }
            p = stop;
            if (p < end) {
                m_pendingCr = true;
                ++p;
            }
            if (m_out.size() >= kBufferSize && !flush()) return false;
        }
        return true;
    }
    // Passes on what is left, then bytes as they are (not collapsed).
    bool finish(QByteArrayView tail) {
        if (m_pendingCr) m_out.append('\r');
        m_pendingCr = false;
        m_out.append(tail.data(), tail.size());
        return flush();
    }

private:
    bool flush() {
        if (m_out.isEmpty()) return true;
        const bool ok = m_sink(m_out.constData(), m_out.size());
        m_out.clear();
        return ok;
    }

    const AtomicFileSink& m_sink;
    QByteArray m_out;
    bool m_endsCrLf = false;   // the bytes passed on end in CR LF
    bool m_pendingCr = false;  // a CR whose next byte has not come yet
};

// Where domain's section lies in the file, read as a stream: [begin, end), end the
// file's size when no header piece follows; nothing when the domain has no section.
// Holds one piece of the file at a time (and the header it is in).
FileValue<std::optional<std::pair<qsizetype, qsizetype>>> streamSectionSpan(StreamedFile& f,
                                                                            const QString& domain) {
    using Span = std::optional<std::pair<qsizetype, qsizetype>>;
    const std::optional<QByteArray> h = headerBytes(domain);
    if (!h) return Span();
    const FileValue<qsizetype> found = findStreamedHeader(f, *h);
    if (!found) return found.error();
    const qsizetype at = *found;
    if (at < 0) return Span();
    const qsizetype headerEnd = at + h->size();
    if (f.reach(headerEnd + 1) && f.bytes()[headerEnd - f.base()] == '[')
        return Span({at, headerEnd});
    for (qsizetype pos = headerEnd;;) {
        f.release(pos - 1);
        const QByteArrayView b = f.bytes();
        const qsizetype crlf = findIn(b, kCrLf, std::max<qsizetype>(0, pos - f.base()));
        if (crlf < 0 || crlf + 3 > b.size()) {
            if (f.atEnd()) break;
            if (crlf < 0)
                pos = std::max(pos, f.held() - 1);
            else
                pos = f.base() + crlf;
            f.more();
            continue;
        }
        pos = f.base() + crlf + 2;
        if (b[crlf + 2] == '[') return Span({at, pos});
    }
    if (f.error()) return *f.error();
    return Span({at, f.held()});
}

}  // namespace

FileResult WriteHistoryWithoutDomain(const QString& dataDir, const QString& domain,
                                     qsizetype chunk) {
    chunk = std::max<qsizetype>(chunk, 1);
    const QString path = HistoryPath(dataDir);
    StreamedFile finder(path, chunk);
    if (const std::optional<FileError> error = finder.open()) return *error;
    const FileValue<std::optional<std::pair<qsizetype, qsizetype>>> span =
        streamSectionSpan(finder, domain);
    if (!span) return span.error();
    // The atomic rename would replace even a file the user made read-only; such a file
    // keeps its content, as it would if it were opened for writing.
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) != 0 && errno != ENOENT)
        return FileError::FromErrno(FileError::Action::Write, path, errno);
    const qsizetype skipBegin = *span ? (*span)->first : -1;
    const qsizetype skipEnd = *span ? (*span)->second : -1;

    std::optional<FileError> readError;
    const FileResult written = WriteFileAtomically(path, [&](const AtomicFileSink& sink) {
        // The bytes before the section and those after it, collapsed as one text, and
        // the final CR LF.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            readError = FileError::FromErrno(FileError::Action::Read, path, errno);
            return false;
        }
        CollapsingWriter out(sink);
        QByteArray buffer(std::min<qsizetype>(chunk, CollapsingWriter::kBufferSize),
                          Qt::Uninitialized);
        qsizetype offset = 0;
        bool ok = true;
        for (;;) {
            if (skipBegin >= 0 && offset == skipBegin && skipEnd > skipBegin) {
                if (::lseek(fd, off_t(skipEnd), SEEK_SET) < 0) {
                    readError = FileError::FromErrno(FileError::Action::Read, path, errno);
                    ok = false;
                    break;
                }
                offset = skipEnd;
            }
            qsizetype want = buffer.size();
            if (skipBegin >= 0 && offset < skipBegin) want = std::min(want, skipBegin - offset);
            const ssize_t n = ::read(fd, buffer.data(), size_t(want));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                readError = FileError::FromErrno(FileError::Action::Read, path, errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            offset += n;
            if (!out.put(QByteArrayView(buffer.constData(), n))) {
                ok = false;
                break;
            }
        }
        const int err = errno;
        ::close(fd);
        if (!ok) {
            errno = err;
            return false;
        }
        return out.finish(kCrLf);
    });
    if (!written && readError) return *readError;
    return written;
}

}  // namespace orvex
