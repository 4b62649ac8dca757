#include "core/history/HistorySaves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "core/base/AddressText.h"
#include "core/base/AtomicFile.h"
#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/base/FileQueue.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistoryFile.h"

namespace orvex {
namespace {

constexpr QByteArrayView kCrLf("\r\n", 2);
// The buffer that the streamed save reads the lines it walks and the ranges it copies into.
constexpr qsizetype kCopyBuffer = 256 * 1024;

// A byte below 0x80 that is no digit always ends a character (GBK, GB18030).
bool endsCharacter(uchar b) { return b < 0x80 && (b < '0' || b > '9'); }

// A file as every save leaves it: no two line breaks in a row but at its very end,
// which is one line break (or one empty last line).
bool settledFile(QByteArrayView f) {
    if (!f.endsWith(kCrLf)) return false;
    const qsizetype blank = FindBlankLineBytes(f);
    return blank < 0 || blank == f.size() - 4;
}

QByteArrayView keyOf(QByteArrayView line) {
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? line : line.first(eq);
}

QByteArray joined(QByteArrayView a, QByteArrayView b, QByteArrayView c = {}) {
    QByteArray out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

// A save with its bytes: the header (nothing when the header cannot stand in the file
// as it is, so that no section is ever its own), the day's key and the day line as it
// is when there is no line of that day to keep figures from.
struct PreparedSave {
    const HistorySave* save = nullptr;
    std::optional<QByteArray> header;
    QByteArray date;
    QString lineText;
    QByteArray line;
    bool keepsAny = false;
    // The day line that replaces earlier, today's line as it stands.
    QString lineTextReplacing(QByteArrayView earlier) const {
        if (!keepsAny) return lineText;
        const std::optional<QString> text = DecodeFileBytes(earlier.toByteArray());
        return DayLine(save->date, KeepEarlierValues(save->metrics, save->keep, text));
    }
    QByteArray lineReplacing(QByteArrayView earlier) const {
        return keepsAny ? EncodeFileText(lineTextReplacing(earlier)) : line;
    }
};

PreparedSave prepare(const HistorySave& save) {
    PreparedSave p;
    p.save = &save;
    const QString h = QLatin1Char('[') + save.domain + QLatin1Char(']');
    QByteArray bytes = EncodeFileText(h);
    if (DecodeFileBytes(bytes) == h) p.header = std::move(bytes);
    p.date = EncodeFileText(save.date);
    p.lineText = DayLine(save.date, save.metrics);
    p.line = EncodeFileText(p.lineText);
    p.keepsAny = std::find(save.keep.begin(), save.keep.end(), true) != save.keep.end();
    return p;
}

// The saves applied to a settled file, each to its own section, and the file put
// together once at the end.
//
// On a settled file the save of a domain whose header begins a line before the file's
// last header line changes that section alone: its day line replaced in place, or the
// new one inserted before the next header (and the rest of the header line moved onto
// a line of its own); the blank-line collapse then only turns the file's end back into
// one line break. Sections are kept apart in the index as they stood in the file read,
// which holds as long as no "[" comes or goes between them (a day line with a "[", a
// replaced line with one: the save is then left to the plain way). Everything from the
// last header line on (the last section, and every new one) is one piece of text that
// the plain save works on directly.
class SectionEdits {
public:
    SectionEdits(QByteArrayView file, const std::vector<PreparedSave>& saves, std::size_t from);

    bool usable() const { return !m_lineHeaders.empty(); }
    // False when this save does not fit; nothing has changed then.
    bool apply(const PreparedSave& save);
    // The file with every section edited, in bytes (the buffer the file was read from).
    void putTogether(QByteArray& bytes) const;
    // One save on a section (from its header to the next header line), in place; false
    // when it does not fit.
    static bool editSection(QByteArray& section, qsizetype headerSize, const PreparedSave& save);

private:
    struct Section {
        qsizetype end = 0;  // in the file read
        QByteArray bytes;   // from the header on, as edited
    };
    bool beginsLine(qsizetype pos) const {
        return std::binary_search(m_lineHeaders.begin(), m_lineHeaders.end(), pos);
    }
    QByteArrayView m_file;
    std::vector<qsizetype> m_lineHeaders;  // pieces (lines) that begin with "[", in order
    qsizetype m_lastStart = -1;            // the last of them
    QHash<QByteArray, qsizetype> m_first;  // header bytes of the saves -> first occurrence, -1 none
    std::map<qsizetype, Section> m_sections;
    QByteArray m_last;  // the file from m_lastStart on, as edited
};

SectionEdits::SectionEdits(QByteArrayView file, const std::vector<PreparedSave>& saves,
                           std::size_t from)
    : m_file(file) {
    qsizetype longest = 0;
    std::vector<QByteArray> inner;  // headers with a "]" of their own before the last
    for (std::size_t k = from; k < saves.size(); ++k) {
        const PreparedSave& s = saves[k];
        if (!s.header || m_first.contains(*s.header)) continue;
        m_first.insert(*s.header, -1);
        longest = std::max(longest, s.header->size());
        if (s.save->domain.contains(u']')) inner.push_back(*s.header);
    }

    // Every "[" where a character begins: a header occurrence starts at one of them,
    // and reaches up to the first "]" where a character begins (its own last byte).
    const char* d = file.data();
    const qsizetype size = file.size();
    CharBoundaryScan scan(file);
    for (const char* hit = static_cast<const char*>(std::memchr(d, '[', size_t(size))); hit;
         hit = static_cast<const char*>(std::memchr(hit + 1, '[', size_t(d + size - hit - 1)))) {
        const qsizetype p = hit - d;
        if (p == 0 || (p >= 2 && d[p - 2] == '\r' && d[p - 1] == '\n'))
            m_lineHeaders.push_back(p);
        else if (!scan.at(p))
            continue;
        if (m_first.isEmpty()) continue;
        for (qsizetype i = p + 1; i < size && i - p < longest;) {
            const char c = d[i];
            if (c == '\r' || c == '\n') break;
            if (c == ']') {
                const auto it = m_first.find(QByteArray::fromRawData(d + p, i + 1 - p));
                if (it != m_first.end() && *it < 0) *it = p;
                break;
            }
            i += FileCharLength(file, i);
        }
        for (const QByteArray& h : inner) {
            qsizetype& first = m_first[h];
            if (first < 0 && file.sliced(p).startsWith(h)) first = p;
        }
    }
    if (m_lineHeaders.empty()) return;
    m_lastStart = m_lineHeaders.back();
    m_last = QByteArray(d + m_lastStart, size - m_lastStart);
}

bool SectionEdits::editSection(QByteArray& section, qsizetype headerSize,
                               const PreparedSave& save) {
    // The pieces after the header, each ended by its CR LF; the next header follows the
    // last one.
    for (qsizetype pos = headerSize; pos < section.size();) {
        const qsizetype crlf = section.indexOf(kCrLf, pos);
        const qsizetype end = crlf < 0 ? section.size() : crlf;
        const QByteArrayView piece(section.constData() + pos, end - pos);
        if (!piece.isEmpty() && keyOf(piece) == save.date) {
            const QByteArray line = save.lineReplacing(piece);
            if (piece.contains('[') || line.contains('[')) return false;
            section.replace(pos, piece.size(), pos == headerSize ? joined(kCrLf, line) : line);
            return true;
        }
        if (crlf < 0) break;
        pos = crlf + 2;
    }
    const QByteArray& line = save.line;
    if (section.size() == headerSize) {
        // No piece: the next header stood right after this one, on the same line.
        section.append(joined(kCrLf, line, kCrLf));
        return true;
    }
    const bool restOnHeaderLine = !QByteArrayView(section).sliced(headerSize).startsWith(kCrLf);
    section.insert(section.size() - 2, joined(kCrLf, line));
    if (restOnHeaderLine) section.insert(headerSize, kCrLf);
    return true;
}

bool SectionEdits::apply(const PreparedSave& save) {
    const qsizetype at = save.header ? m_first.value(*save.header, -1) : -1;
    if (at < 0 || at >= m_lastStart) {
        // A new section, or the last one: the plain save on the file's end does it.
        const HistorySave& s = *save.save;
        m_last = SaveHistoryBytes(std::move(m_last), s.domain, s.date, s.metrics, s.keep);
        return true;
    }
    if (!beginsLine(at) || save.line.contains('[')) return false;
    auto it = m_sections.find(at);
    if (it == m_sections.end()) {
        const qsizetype headerEnd = at + save.header->size();
        const qsizetype end = m_file[headerEnd] == '[' ? headerEnd
                                                       : *std::upper_bound(m_lineHeaders.begin(),
                                                                           m_lineHeaders.end(), at);
        it = m_sections.emplace(at, Section{end, QByteArray(m_file.data() + at, end - at)}).first;
    }
    if (!editSection(it->second.bytes, save.header->size(), save)) return false;
    // The collapse of the whole text changes only the end, which the write's CR LF follows.
    CollapseBlankLinesInBytes(m_last);
    m_last.append(kCrLf);
    return true;
}

void SectionEdits::putTogether(QByteArray& bytes) const {
    // The unchanged stretches move to their new places inside the buffer: those that go
    // down front to back, then those that go up back to front, so that none is
    // overwritten before it has moved; then the edited pieces are copied in.
    struct Stretch {
        qsizetype from, to, dest;
    };
    std::vector<Stretch> kept;
    std::vector<std::pair<qsizetype, const QByteArray*>> edited;
    qsizetype source = 0;
    qsizetype dest = 0;
    auto keep = [&](qsizetype upTo) {
        if (upTo > source) kept.push_back({source, upTo, dest});
        dest += upTo - source;
    };
    for (const auto& [at, section] : m_sections) {
        keep(at);
        edited.emplace_back(dest, &section.bytes);
        dest += section.bytes.size();
        source = section.end;
    }
    keep(m_lastStart);
    edited.emplace_back(dest, &m_last);
    const qsizetype newSize = dest + m_last.size();

    const qsizetype oldSize = bytes.size();
    if (newSize > oldSize) bytes.resize(newSize);
    char* d = bytes.data();
    for (const Stretch& s : kept)
        if (s.dest < s.from) std::memmove(d + s.dest, d + s.from, size_t(s.to - s.from));
    for (auto s = kept.rbegin(); s != kept.rend(); ++s)
        if (s->dest > s->from) std::memmove(d + s->dest, d + s->from, size_t(s->to - s->from));
    for (const auto& [at, piece] : edited)
        std::memcpy(d + at, piece->constData(), size_t(piece->size()));
    if (newSize < oldSize) bytes.truncate(newSize);
}

// A stretch of the new file as the streamed save makes it: ranges of the file read,
// copied when the new file is written, with the bytes the saves made between them.
// Positions are counted from the stretch's start, as the stretch reads after the edits.
class Pieces {
public:
    struct Piece {
        qsizetype from = 0;  // the range of the file, when made holds no bytes
        qsizetype to = 0;
        QByteArray made;
        bool isMade = false;
        qsizetype size() const { return isMade ? made.size() : to - from; }
    };
    Pieces() = default;
    Pieces(qsizetype from, qsizetype to) : m_size(to - from) {
        if (to > from) m_pieces.push_back({from, to, {}, false});
    }
    qsizetype size() const { return m_size; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    qsizetype madeBytes() const {
        qsizetype n = 0;
        for (const Piece& p : m_pieces) n += p.made.size();
        return n;
    }
    // [pos, pos + length) replaced by bytes.
    void replace(qsizetype pos, qsizetype length, QByteArrayView bytes) {
        const std::size_t first = splitAt(pos);
        const std::size_t last = splitAt(pos + length);
        m_pieces.erase(m_pieces.begin() + qsizetype(first), m_pieces.begin() + qsizetype(last));
        // Bytes made after bytes made join them: a run of many new sections stays one piece.
        if (!bytes.isEmpty()) {
            if (first > 0 && m_pieces[first - 1].isMade)
                m_pieces[first - 1].made.append(bytes);
            else
                m_pieces.insert(m_pieces.begin() + qsizetype(first),
                                Piece{0, 0, bytes.toByteArray(), true});
        }
        m_size += bytes.size() - length;
    }
    void append(QByteArrayView bytes) { replace(m_size, 0, bytes); }

private:
    // The index of the piece that begins at pos, a piece split in two there if need be.
    std::size_t splitAt(qsizetype pos) {
        qsizetype at = 0;
        for (std::size_t k = 0; k < m_pieces.size(); ++k) {
            const qsizetype size = m_pieces[k].size();
            if (pos == at) return k;
            if (pos < at + size) {
                Piece tail = m_pieces[k];
                const qsizetype cut = pos - at;
                if (tail.isMade) {
                    tail.made = m_pieces[k].made.sliced(cut);
                    m_pieces[k].made.truncate(cut);
                } else {
                    tail.from += cut;
                    m_pieces[k].to = tail.from;
                }
                m_pieces.insert(m_pieces.begin() + qsizetype(k) + 1, std::move(tail));
                return k + 1;
            }
            at += size;
        }
        return m_pieces.size();
    }
    std::vector<Piece> m_pieces;
    qsizetype m_size = 0;
};

// What a walk over the lines after a header found: today's line (the first non-empty
// one whose key is the day's), or, without one, where the section ends (the first line
// that begins with "[").
struct TodaysLine {
    qsizetype begin = -1;  // -1: there is none
    qsizetype end = -1;
    bool lineBreak = false;         // a CR LF follows it
    bool bracket = false;           // it holds a "["
    QByteArray text;                // the line, when it was asked for
    qsizetype nextHeader = -1;      // without today's line: the line beginning with "[", or -1
    bool breakAfterHeader = false;  // the header is followed by a CR LF
};

// The lines after a header fed a piece at a time, in order, wherever the pieces cut
// them: of each line only the bytes that tell its key are kept, and of today's line
// its text when it is asked for.
class LineWalk {
public:
    LineWalk(qsizetype headerEnd, QByteArrayView date, bool keepText)
        : m_headerEnd(headerEnd), m_lineBegin(headerEnd), m_date(date), m_keepText(keepText) {}
    // The bytes at pos; false once the walk is over.
    bool feed(qsizetype pos, QByteArrayView bytes) {
        const char* d = bytes.data();
        const qsizetype n = bytes.size();
        qsizetype i = 0;
        if (m_pendingCr && n > 0) {
            // The carriage return that ended the bytes before: a line break with this line feed.
            m_pendingCr = false;
            if (d[0] == '\n') {
                if (!lineEnd(pos - 1, true)) return false;
                i = 1;
            } else if (!content("\r", 1)) {
                return false;
            }
        }
        while (i < n) {
            const void* cr = std::memchr(d + i, '\r', size_t(n - i));
            const qsizetype stop = cr ? static_cast<const char*>(cr) - d : n;
            if (stop > i && !content(d + i, stop - i)) return false;
            if (!cr) break;
            if (stop + 1 == n) {
                m_pendingCr = true;
                break;
            }
            if (d[stop + 1] == '\n') {
                if (!lineEnd(pos + stop, true)) return false;
                i = stop + 2;
            } else {
                if (!content(d + stop, 1)) return false;
                i = stop + 1;
            }
        }
        return true;
    }
    // The bytes end at size.
    TodaysLine finish(qsizetype size) {
        if (!m_over) {
            if (m_pendingCr) content("\r", 1);
            if (!m_over) lineEnd(size, false);
        }
        return std::move(m_found);
    }

private:
    enum class Key { Unknown, Today, Other };
    bool content(const char* d, qsizetype n) {
        if (m_lineBytes == 0 && d[0] == '[') {
            m_found.nextHeader = m_lineBegin;
            m_over = true;
            return false;
        }
        m_lineBytes += n;
        if (m_key == Key::Unknown) {
            // The key is told by the date's length and one byte more.
            const qsizetype take = std::min(n, m_date.size() + 1 - m_prefix.size());
            m_prefix.append(d, take);
            if (m_prefix.size() <= m_date.size()) return true;
            decide();
            d += take;
            n -= take;
        }
        if (m_key == Key::Today) todays(d, n);
        return true;
    }
    void decide() {
        m_key = m_lineBytes > 0 && keyOf(m_prefix) == m_date ? Key::Today : Key::Other;
        if (m_key == Key::Today) todays(m_prefix.constData(), m_prefix.size());
    }
    void todays(const char* d, qsizetype n) {
        if (n <= 0) return;
        if (std::memchr(d, '[', size_t(n))) m_found.bracket = true;
        if (m_keepText) m_found.text.append(d, n);
    }
    bool lineEnd(qsizetype pos, bool lineBreak) {
        if (m_key == Key::Unknown) decide();
        if (m_key == Key::Today) {
            m_found.begin = m_lineBegin;
            m_found.end = pos;
            m_found.lineBreak = lineBreak;
            m_over = true;
            return false;
        }
        if (m_lineBegin == m_headerEnd) m_found.breakAfterHeader = lineBreak && pos == m_headerEnd;
        m_lineBegin = pos + 2;
        m_lineBytes = 0;
        m_prefix.clear();
        m_key = Key::Unknown;
        return true;
    }

    qsizetype m_headerEnd;
    qsizetype m_lineBegin;
    QByteArrayView m_date;
    bool m_keepText;
    qsizetype m_lineBytes = 0;
    QByteArray m_prefix;  // the line's first bytes, up to the date's length and one more
    Key m_key = Key::Unknown;
    bool m_pendingCr = false;
    bool m_over = false;
    TodaysLine m_found;
};

// The merged save on the file as a stream, for the one case the section edits take
// whole: a settled file with a header line, every save fitting the first index. The
// file is scanned a piece at a time for what SectionEdits indexes. A section a save
// touches, and the file's end from its last header line on, are kept as pieces: ranges
// of the file and the bytes the saves made; today's line is found by walking the lines
// of the pieces a piece of the file at a time. The new file is the unchanged stretches
// and ranges copied through a small buffer, with the made bytes between them. Its bytes
// are those of ApplyHistorySaves on the file read whole.
class StreamedSaves {
public:
    StreamedSaves(const QString& path, const std::vector<PreparedSave>& saves, qsizetype chunk)
        : m_path(path), m_saves(saves), m_chunk(std::max<qsizetype>(chunk, 1)) {}
    ~StreamedSaves() {
        if (m_fd >= 0) ::close(m_fd);
    }
    StreamedSaves(const StreamedSaves&) = delete;
    StreamedSaves& operator=(const StreamedSaves&) = delete;

    // True when every save was applied; false when the file is not for this way (or
    // could not be read), and the saves are left to the whole file in memory.
    bool prepare();
    FileResult write();
    qsizetype held() const { return m_held; }

private:
    struct Occurrence {
        qsizetype at = -1;
        bool beginsLine = false;
        char afterHeader = 0;     // the byte after the header ('\0' at the end)
        qsizetype nextLine = -1;  // the next header line after it; -1 none
    };
    struct Section {
        qsizetype end = 0;
        Pieces pieces;  // from the header on, as edited
    };
    bool scan();
    // Up to want bytes of the file at pos into m_buffer (kCopyBuffer bytes at most): how
    // many, 0 or less on an error.
    qsizetype readAt(qsizetype pos, qsizetype want);
    // visit(pos, bytes) with the bytes of pieces from from on, in order and a piece of the
    // file at a time, until it returns false. False when the file could not be read.
    template <typename Visit>
    bool readPieces(const Pieces& pieces, qsizetype from, Visit visit);
    bool bytesOf(const Pieces& pieces, qsizetype from, QByteArray& into);
    bool todaysLine(const Pieces& pieces, qsizetype headerEnd, const PreparedSave& save,
                    TodaysLine& found);
    bool editSection(Pieces& section, qsizetype headerSize, const PreparedSave& save);
    bool apply(const PreparedSave& save);
    bool saveIntoLast(const PreparedSave& save);
    bool lastEndsInBlankLine(bool& blank);
    bool readLastWhole();
    void editLast(qsizetype pos, qsizetype length, QByteArrayView bytes);
    // The most bytes held at once: the buffers, extra, and the bytes the saves made.
    void noteHeld(qsizetype extra = 0);

    QString m_path;
    const std::vector<PreparedSave>& m_saves;
    qsizetype m_chunk;
    int m_fd = -1;
    qsizetype m_size = 0;
    qsizetype m_lastStart = -1;
    QHash<QByteArray, Occurrence> m_first;
    std::map<qsizetype, Section> m_sections;
    QByteArray m_buffer;
    qsizetype m_held = 0;
    // The file from m_lastStart on, as edited: pieces, or its bytes once a save there
    // needed them whole (m_lastWhole).
    Pieces m_last;
    QByteArray m_lastBytes;
    bool m_lastWhole = false;
    QHash<QByteArray, qsizetype> m_lastAt;  // headers of the saves -> first occurrence in m_last
};

qsizetype StreamedSaves::readAt(qsizetype pos, qsizetype want) {
    if (m_buffer.isEmpty()) m_buffer.resize(std::min<qsizetype>(m_chunk, kCopyBuffer));
    for (;;) {
        const ssize_t n =
            ::pread(m_fd, m_buffer.data(), size_t(std::min(want, m_buffer.size())), off_t(pos));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

template <typename Visit>
bool StreamedSaves::readPieces(const Pieces& pieces, qsizetype from, Visit visit) {
    qsizetype at = 0;
    for (const Pieces::Piece& p : pieces.pieces()) {
        const qsizetype size = p.size();
        if (at + size <= from) {
            at += size;
            continue;
        }
        const qsizetype skip = std::max<qsizetype>(from - at, 0);
        if (p.isMade) {
            if (!visit(at + skip, QByteArrayView(p.made).sliced(skip))) return true;
        } else {
            for (qsizetype pos = p.from + skip; pos < p.to;) {
                const qsizetype n = readAt(pos, p.to - pos);
                if (n <= 0) return false;
                if (!visit(at + pos - p.from, QByteArrayView(m_buffer.constData(), n))) return true;
                pos += n;
            }
        }
        at += size;
    }
    return true;
}

bool StreamedSaves::bytesOf(const Pieces& pieces, qsizetype from, QByteArray& into) {
    into.clear();
    into.reserve(pieces.size() - from);
    return readPieces(pieces, from, [&](qsizetype, QByteArrayView bytes) {
        into.append(bytes);
        return true;
    });
}

bool StreamedSaves::todaysLine(const Pieces& pieces, qsizetype headerEnd, const PreparedSave& save,
                               TodaysLine& found) {
    LineWalk walk(headerEnd, save.date, save.keepsAny);
    if (!readPieces(pieces, headerEnd,
                    [&](qsizetype pos, QByteArrayView bytes) { return walk.feed(pos, bytes); }))
        return false;
    found = walk.finish(pieces.size());
    noteHeld(found.text.size());
    return true;
}

// SectionEdits::editSection on the pieces.
bool StreamedSaves::editSection(Pieces& section, qsizetype headerSize, const PreparedSave& save) {
    TodaysLine found;
    if (!todaysLine(section, headerSize, save, found)) return false;
    if (found.begin >= 0) {
        const QByteArray line = save.lineReplacing(found.text);
        if (found.bracket || line.contains('[')) return false;
        section.replace(found.begin, found.end - found.begin,
                        found.begin == headerSize ? joined(kCrLf, line) : line);
        return true;
    }
    const QByteArray& line = save.line;
    if (section.size() == headerSize) {
        section.append(joined(kCrLf, line, kCrLf));
        return true;
    }
    section.replace(section.size() - 2, 0, joined(kCrLf, line));
    if (!found.breakAfterHeader) section.replace(headerSize, 0, kCrLf);
    return true;
}

bool StreamedSaves::readLastWhole() {
    if (!bytesOf(m_last, 0, m_lastBytes)) return false;
    m_lastWhole = true;
    m_last = Pieces();
    noteHeld();
    return true;
}

bool StreamedSaves::lastEndsInBlankLine(bool& blank) {
    QByteArray end;
    if (!bytesOf(m_last, std::max<qsizetype>(m_last.size() - 4, 0), end)) return false;
    blank = end == "\r\n\r\n";
    return true;
}

void StreamedSaves::editLast(qsizetype pos, qsizetype length, QByteArrayView bytes) {
    m_last.replace(pos, length, bytes);
    // A header occurrence never lies inside what an edit replaces (a line without "[").
    for (qsizetype& at : m_lastAt)
        if (at >= pos + length) at += bytes.size() - length;
}

// SaveHistoryBytes on m_last, made on its pieces where the save's steps allow it. The
// file's end has no blank line but at its very end, the lines written hold no "[" and
// no line break, and every save's domain is free of brackets: so no header occurrence
// comes or goes but a new section's own, and the collapse of the whole text only turns
// the end's CR LF CR LF into one CR LF. Anything else takes the end whole.
bool StreamedSaves::saveIntoLast(const PreparedSave& save) {
    if (!m_lastWhole && save.header) {
        const QByteArray& header = *save.header;
        const qsizetype at = m_lastAt.value(header, -1);
        const qsizetype headerEnd = at + header.size();
        TodaysLine found;
        if (at >= 0 && !todaysLine(m_last, headerEnd, save, found)) return false;
        const QString text = found.begin >= 0 ? save.lineTextReplacing(found.text) : save.lineText;
        const QByteArray line = EncodeFileText(text);
        const bool fits = !found.bracket && !line.contains('[') && !line.contains('\r') &&
                          !line.contains('\n') && DecodeFileBytes(line) == text;
        if (fits) {
            bool blank = false;
            if (!lastEndsInBlankLine(blank)) return false;
            if (blank) editLast(m_last.size() - 2, 2, {});
            if (at < 0) {
                // A new section at the end.
                m_lastAt.insert(header, m_last.size());
                m_last.append(joined(header, kCrLf, line));
            } else if (found.begin >= 0) {
                QByteArray replacement = line;
                if (found.begin == headerEnd) replacement.prepend(kCrLf);
                if (!found.lineBreak) replacement.append(kCrLf);
                editLast(found.begin, found.end - found.begin, replacement);
            } else if (found.nextHeader < 0) {
                // After the section's last line, the file's end: its CR LF is the line's.
                m_last.append(joined(line, kCrLf));
                if (!found.breakAfterHeader) editLast(headerEnd, 0, kCrLf);
            } else {
                const bool hasPieces = found.nextHeader != headerEnd;
                editLast(hasPieces ? found.nextHeader - 2 : headerEnd, 0,
                         hasPieces ? joined(kCrLf, line) : joined(kCrLf, line, kCrLf));
                if (hasPieces && !found.breakAfterHeader) editLast(headerEnd, 0, kCrLf);
            }
            m_last.append(kCrLf);
            noteHeld();
            return true;
        }
    }
    if (!m_lastWhole && !readLastWhole()) return false;
    const HistorySave& s = *save.save;
    m_lastBytes = SaveHistoryBytes(std::move(m_lastBytes), s.domain, s.date, s.metrics, s.keep);
    noteHeld();
    return true;
}

void StreamedSaves::noteHeld(qsizetype extra) {
    qsizetype held = m_buffer.size() + extra + m_last.madeBytes() + m_lastBytes.size();
    for (const auto& [at, section] : m_sections) held += section.pieces.madeBytes();
    m_held = std::max(m_held, held);
}

bool StreamedSaves::scan() {
    qsizetype longest = 0;
    std::vector<QByteArray> inner;
    for (const PreparedSave& s : m_saves) {
        if (!s.header || m_first.contains(*s.header)) continue;
        m_first.insert(*s.header, Occurrence{});
        longest = std::max(longest, s.header->size());
        if (s.save->domain.contains(u']')) inner.push_back(*s.header);
    }
    // Room after a "[" for the header read from it, and for the characters walked there.
    const qsizetype margin = longest + 8;
    std::vector<QByteArray> waitingNext;  // occurrences at a header line, before the next one

    QByteArray window;  // the file from base on; begins where a character begins
    qsizetype base = 0;
    qsizetype next = 0;  // the next position to look for a "[" at
    qsizetype blankFrom = 0;
    qsizetype firstBlank = -1;
    bool atEnd = false;
    for (;;) {
        if (!atEnd) {
            const qsizetype old = window.size();
            // In pieces no larger than the copy buffer: the window is the largest buffer.
            const qsizetype piece = std::min(m_chunk, kCopyBuffer);
            window.resize(old + piece);
            const ssize_t n = ::read(m_fd, window.data() + old, size_t(piece));
            window.resize(old + std::max<ssize_t>(n, 0));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) atEnd = true;
            m_held = std::max(m_held, window.size());
        }
        const qsizetype held = base + window.size();
        // The first blank line; one that is not the file's last four bytes: not settled.
        if (firstBlank < 0) {
            const qsizetype searchEnd = atEnd ? held : held - 3;
            if (searchEnd > blankFrom) {
                const qsizetype hit = FindBlankLineBytes(window, blankFrom - base);
                if (hit >= 0) firstBlank = base + hit;
                blankFrom = searchEnd;
            }
        }
        if (firstBlank >= 0 && held > firstBlank + 4) return false;
        const qsizetype upTo = atEnd ? held : held - margin;
        const char* d = window.constData();
        const QByteArrayView w(window);
        CharBoundaryScan chars(w);
        for (qsizetype p = next; p < upTo;) {
            const void* hit = std::memchr(d + (p - base), '[', size_t(upTo - p));
            if (!hit) {
                p = upTo;
                next = p;
                break;
            }
            p = static_cast<const char*>(hit) - d + base;
            next = p + 1;
            const qsizetype r = p - base;
            const bool line = p == 0 || (r >= 2 && d[r - 2] == '\r' && d[r - 1] == '\n');
            if (line) {
                m_lastStart = p;
                for (const QByteArray& h : waitingNext) m_first[h].nextLine = p;
                waitingNext.clear();
            } else if (!chars.at(r)) {
                p = next;
                continue;
            }
            auto found = [&](const QByteArray& h) {
                Occurrence& o = m_first[h];
                if (o.at >= 0) return;
                o.at = p;
                o.beginsLine = line;
                const qsizetype after = r + h.size();
                o.afterHeader = after < window.size() ? d[after] : '\0';
                if (line) waitingNext.push_back(h);
            };
            if (!m_first.isEmpty()) {
                for (qsizetype i = r + 1; i < window.size() && i - r < longest;) {
                    const char c = d[i];
                    if (c == '\r' || c == '\n') break;
                    if (c == ']') {
                        const QByteArray h = QByteArray::fromRawData(d + r, i + 1 - r);
                        if (m_first.contains(h)) found(QByteArray(d + r, i + 1 - r));
                        break;
                    }
                    i += FileCharLength(w, i);
                }
                for (const QByteArray& h : inner)
                    if (w.sliced(r).startsWith(h)) found(h);
            }
            p = next;
        }
        if (atEnd) break;
        // Let go of what was looked at, from a byte that always ends a character on; in a
        // run of characters without one, from the last character that begins before it,
        // walked from the window's start (where one begins).
        const qsizetype target = std::min(next, blankFrom) - 2 - base;
        qsizetype q = target;
        while (q > 0 && !endsCharacter(uchar(window[q - 1]))) --q;
        if (q == 0 && target > 0)
            for (qsizetype i = 0; i <= target; i += FileCharLength(QByteArrayView(window), i))
                q = i;
        if (q > 0) {
            window.remove(0, q);
            base += q;
        }
    }
    m_size = base + window.size();
    if (m_size < 2 || !QByteArrayView(window).endsWith(kCrLf)) return false;
    return m_lastStart >= 0;
}

bool StreamedSaves::apply(const PreparedSave& save) {
    const Occurrence o = save.header ? m_first.value(*save.header) : Occurrence{};
    if (o.at < 0 || o.at >= m_lastStart) return saveIntoLast(save);
    if (!o.beginsLine || save.line.contains('[')) return false;
    auto it = m_sections.find(o.at);
    if (it == m_sections.end()) {
        const qsizetype headerEnd = o.at + save.header->size();
        const qsizetype end = o.afterHeader == '[' ? headerEnd : o.nextLine;
        if (end < 0) return false;
        it = m_sections.emplace(o.at, Section{end, Pieces(o.at, end)}).first;
    }
    if (!editSection(it->second.pieces, save.header->size(), save)) return false;
    // The collapse of the whole text changes only the end, which the write's CR LF follows.
    if (m_lastWhole) {
        CollapseBlankLinesInBytes(m_lastBytes);
        m_lastBytes.append(kCrLf);
    } else {
        bool blank = false;
        if (!lastEndsInBlankLine(blank)) return false;
        if (!blank) m_last.append(kCrLf);
    }
    noteHeld();
    return true;
}

bool StreamedSaves::prepare() {
    const QByteArray name = QFile::encodeName(m_path);
    do {
        m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!scan()) return false;
    m_last = Pieces(m_lastStart, m_size);
    for (auto it = m_first.cbegin(); it != m_first.cend(); ++it)
        if (it->at >= m_lastStart) m_lastAt.insert(it.key(), it->at - m_lastStart);
    // A domain with a bracket or a line break may stand inside another's header: the
    // file's end is then taken whole, as the plain save sees it.
    for (const PreparedSave& s : m_saves) {
        const QString& d = s.save->domain;
        if (d.contains(u'[') || d.contains(u']') || d.contains(u'\r') || d.contains(u'\n')) {
            if (!readLastWhole()) return false;
            break;
        }
    }
    for (const PreparedSave& s : m_saves)
        if (!apply(s)) return false;
    return true;
}

FileResult StreamedSaves::write() {
    const QByteArray name = QFile::encodeName(m_path);
    if (::access(name.constData(), W_OK) != 0 && errno != ENOENT)
        return FileError::FromErrno(FileError::Action::Write, m_path, errno);
    std::optional<FileError> readError;
    const FileResult written = WriteFileAtomically(m_path, [&](const AtomicFileSink& sink) {
        QByteArray& buffer = m_buffer;
        if (buffer.isEmpty()) buffer.resize(std::min<qsizetype>(m_chunk, kCopyBuffer));
        auto copy = [&](qsizetype from, qsizetype to) {
            while (from < to) {
                const qsizetype want = std::min(buffer.size(), to - from);
                const ssize_t n = ::pread(m_fd, buffer.data(), size_t(want), off_t(from));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    const int err = n < 0 ? errno : EIO;
                    readError = FileError::FromErrno(FileError::Action::Read, m_path, err);
                    errno = err;
                    return false;
                }
                if (!sink(buffer.constData(), n)) return false;
                from += n;
            }
            return true;
        };
        auto put = [&](const Pieces& pieces) {
            for (const Pieces::Piece& p : pieces.pieces())
                if (p.isMade ? !sink(p.made.constData(), p.made.size()) : !copy(p.from, p.to))
                    return false;
            return true;
        };
        qsizetype source = 0;
        for (const auto& [at, section] : m_sections) {
            if (!copy(source, at) || !put(section.pieces)) return false;
            source = section.end;
        }
        if (!copy(source, m_lastStart)) return false;
        return m_lastWhole ? sink(m_lastBytes.constData(), m_lastBytes.size()) : put(m_last);
    });
    if (!written && readError) return *readError;
    return written;
}

}  // namespace

QByteArray ApplyHistorySaves(QByteArray bytes, const std::vector<HistorySave>& saves) {
    std::vector<PreparedSave> prepared;
    prepared.reserve(saves.size());
    for (const HistorySave& s : saves) prepared.push_back(prepare(s));

    for (std::size_t k = 0; k < saves.size();) {
        if (settledFile(bytes)) {
            SectionEdits edits(bytes, prepared, k);
            if (edits.usable()) {
                const std::size_t first = k;
                while (k < saves.size() && edits.apply(prepared[k])) ++k;
                if (k > first) {
                    edits.putTogether(bytes);
                    continue;
                }
            }
        }
        // A file not yet settled, or a save that does not fit: the plain way, which
        // leaves the file settled for the saves after it.
        const HistorySave& s = saves[k];
        bytes = SaveHistoryBytes(std::move(bytes), s.domain, s.date, s.metrics, s.keep);
        ++k;
    }
    return bytes;
}

FileResult WriteHistorySaves(const QString& dataDir, const std::vector<HistorySave>& saves,
                             qsizetype chunk, StreamedSaveHeld* held) {
    // From the read to the rename, no other writer of the directory changes the file.
    FileValue<DataDirLock> lock = DataDirLock::AcquireForWriting(HistoryPath(dataDir));
    if (!lock) return lock.error();
    if (!saves.empty()) {
        std::vector<PreparedSave> prepared;
        prepared.reserve(saves.size());
        for (const HistorySave& s : saves) prepared.push_back(prepare(s));
        StreamedSaves streamed(HistoryPath(dataDir), prepared, chunk);
        const bool fits = streamed.prepare();
        if (held) *held = {fits, streamed.held()};
        if (fits) return streamed.write();
    }
    // Room in the buffer for what the saves add, so that the file is not copied to grow.
    qsizetype spare = 64 * 1024;
    for (const HistorySave& s : saves) {
        spare += 4 * s.domain.size() + 64;
        for (const QString& value : s.metrics) spare += 4 * value.size();
    }
    FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir, spare);
    // A file that could not be read is never replaced by a history of one section.
    if (!bytes) return bytes.error();
    QByteArray out = ApplyHistorySaves(std::move(*bytes), saves);
    const FileResult written = WriteHistoryBytes(dataDir, out);
    ReleaseFileBuffer(out);
    return written;
}

namespace {

using Clock = std::chrono::steady_clock;

struct QueuedSave {
    HistorySave save;
    std::function<void(const FileResult&)> done;
};

struct DirectorySaves {
    std::vector<QueuedSave> waiting;
    std::size_t writing = 0;        // saves in the rewrite under way
    bool writePosted = false;       // a merged write is on its way to the file thread
    Clock::time_point lastWrite{};  // when the last rewrite began
};

struct SaveQueue {
    std::mutex mutex;
    std::map<QString, DirectorySaves> directories;
};

std::atomic<std::size_t> g_queued{0};
std::atomic<std::size_t> g_written{0};
std::atomic<std::size_t> g_failed{0};

SaveQueue& saveQueue() {
    static SaveQueue* q = new SaveQueue;  // never destroyed: the file thread may use it at exit
    return *q;
}

void writeWaiting(const QString& dataDir) {
    std::vector<QueuedSave> batch;
    {
        SaveQueue& q = saveQueue();
        std::lock_guard lock(q.mutex);
        DirectorySaves& d = q.directories[dataDir];
        batch.swap(d.waiting);
        d.writing += batch.size();
        d.writePosted = false;
        d.lastWrite = Clock::now();
    }
    if (batch.empty()) return;
    std::vector<HistorySave> saves;
    saves.reserve(batch.size());
    for (const QueuedSave& s : batch) saves.push_back(s.save);
    const FileResult written = WriteHistorySaves(dataDir, saves);
    (written ? g_written : g_failed).fetch_add(batch.size());
    {
        SaveQueue& q = saveQueue();
        std::lock_guard lock(q.mutex);
        q.directories[dataDir].writing -= batch.size();
    }
    for (QueuedSave& s : batch) {
        if (s.done) s.done(written);
        s.done = nullptr;  // what it holds goes here, after its call
    }
}

}  // namespace

void QueueHistorySave(const QString& dataDir, const QString& domain, const SiteMetrics& metrics,
                      const SlotMask& keep, SaveTiming timing,
                      std::function<void(const FileResult&)> done) {
    // A header is written only from a domain that may be queried.
    if (!IsQueryableAddress(domain)) {
        if (done)
            done(FileError{FileError::Action::Write, HistoryPath(dataDir), AddressRefusalMessage(),
                           EINVAL});
        return;
    }
    // The day is the day of the query's end, not of the rewrite.
    HistorySave save{domain, ShortDate(Now().date()), metrics, keep};
    g_queued.fetch_add(1);
    SaveQueue& q = saveQueue();
    std::unique_lock lock(q.mutex);
    DirectorySaves& d = q.directories[dataDir];
    d.waiting.push_back(QueuedSave{std::move(save), std::move(done)});
    bool posted = true;
    if (timing == SaveTiming::Soon) {
        posted = RunSerial([dataDir] { writeWaiting(dataDir); });
    } else if (!d.writePosted) {
        d.writePosted = true;
        const Clock::time_point when = std::max(Clock::now(), d.lastWrite + kMergedSaveInterval);
        posted = RunSerialAt(when, [dataDir] { writeWaiting(dataDir); });
    }
    lock.unlock();
    // The file thread has ended (the program is ending): the save is the last file
    // work there is, and is written here rather than lost.
    if (!posted) writeWaiting(dataDir);
}

void WriteQueuedHistorySaves(const QString& dataDir) { writeWaiting(dataDir); }

std::size_t WaitingHistorySaves(const QString& dataDir) {
    SaveQueue& q = saveQueue();
    std::lock_guard lock(q.mutex);
    const auto it = q.directories.find(dataDir);
    return it == q.directories.end() ? 0 : it->second.waiting.size() + it->second.writing;
}

HistorySaveCounts CountHistorySaves() {
    return {g_queued.load(), g_written.load(), g_failed.load()};
}

}  // namespace orvex
