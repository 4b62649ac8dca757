#pragma once
// history.txt worked on as its bytes: one domain's section found, the domains listed,
// one table read and a section deleted without decoding the file, so that a history of
// many megabytes costs a pass over its bytes and the decode of the one section shown.
//
// GBK and GB18030 keep every ASCII byte below 0x40 ("=", CR, LF, blanks, digits aside)
// outside their characters, but "[" (0x5B), "]" (0x5D) and "|" (0x7C) may also be the
// second byte of a two-byte character (the trail runs 0x40 to 0xFE), and digits the
// second and fourth byte of a four-byte one. So a "[" or "]" counts only where a
// character begins (CharBoundaryScan), and fields are split after the section's decode.
// Every result is exactly that of the same operation on the decoded file as
// docs/history-file.md describes it (the suite checks each against that text form).
//
// The code of this folder; everything else goes through HistoryFile.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/history/HistoryFile.h"

namespace orvex {

// The file's bytes as they are, with room for spare more bytes in their buffer. An
// error when the file exists but cannot be read, or is not a regular file (a FIFO, a
// device, a directory: found at once); a missing file reads empty and is created.
FileValue<QByteArray> ReadHistoryBytes(const QString& dataDir, qsizetype spare = 0);
// Rewrites the file with exactly these bytes (atomic); called with the data directory's
// lock held (DataDirLock::AcquireForWriting of HistoryPath).
FileResult WriteHistoryBytes(const QString& dataDir, const QByteArray& bytes);

// Where the characters of a file's bytes begin, asked in increasing order of position:
// each answer walks the bytes since the previous one, or back to the nearest byte that
// always ends a character, so the questions of one pass over a file cost one pass.
class CharBoundaryScan {
public:
    explicit CharBoundaryScan(QByteArrayView bytes) : m_bytes(bytes) {}
    // True when a character begins at pos (0 and the size included).
    bool at(qsizetype pos);

private:
    QByteArrayView m_bytes;
    qsizetype m_known = 0;  // a character begins here, at or before the last position asked
};

// The first occurrence of header (bytes that decode to a header text and back) that
// starts where a character begins, at or after from; -1 when there is none.
qsizetype FindHeaderBytes(QByteArrayView bytes, QByteArrayView header, qsizetype from = 0);
// Where the section after a header that ends at headerEnd ends: the start of its first
// piece (split at CR LF, the rest of the header line first) that begins with "[", which
// is the next section's header line; -1 when no such piece follows.
qsizetype NextHeaderPiece(QByteArrayView bytes, qsizetype headerEnd);

// One domain's section in the bytes: from its header's first occurrence to the next
// header piece (or the end of the bytes).
struct SectionSpan {
    qsizetype begin = -1;  // the header; -1 when the domain has no section
    qsizetype headerEnd = -1;
    qsizetype end = -1;  // the next header piece, or the size
    bool last = false;   // no header piece follows
    bool found() const { return begin >= 0; }
};
SectionSpan FindDomainSection(QByteArrayView bytes, const QString& domain);

// The domains of the header lines, one domain's table (SectionRows of its first
// section) and the history window's delete (the file without the section, blank lines
// collapsed, the file's final CR LF), worked on the bytes.
QStringList ListHistoryDomainsInBytes(QByteArrayView bytes);
std::vector<HistoryRow> DomainHistoryRowsInBytes(QByteArrayView bytes,
                                                 const std::optional<QString>& domain);
void DeleteDomainSectionInBytes(QByteArray& bytes, const QString& domain);

// Lets go of the buffer of a whole file a few megabytes at a time, then of the buffer
// itself. Giving back hundreds of megabytes in one step holds the process's memory map
// for tens of milliseconds, and every thread that needs it then (the window thread
// among them) waits that long.
void ReleaseFileBuffer(QByteArray& bytes);

// Every CR LF CR LF replaced by one CR LF until none is left, in the bytes' own buffer.
void CollapseBlankLinesInBytes(QByteArray& bytes);
// The first CR LF CR LF at or after from; -1 when there is none.
qsizetype FindBlankLineBytes(QByteArrayView bytes, qsizetype from = 0);

// The delete of the history window on the file as a stream: the file is read a piece of
// chunk bytes at a time, once to find domain's section and once to copy what lies before
// and after it, collapsed, into the new file (atomic); its bytes are those of
// DeleteDomainSectionInBytes. Memory stays a few pieces whatever the file's size. Called
// with the data directory's lock held; errors (and a missing file, created empty) as
// ReadHistoryBytes, or the write's.
FileResult WriteHistoryWithoutDomain(const QString& dataDir, const QString& domain,
                                     qsizetype chunk = kHistoryReadChunk);

// The file cut at every line that begins with "[" (blanks at the file's start aside),
// read a piece at a time: visit gets, in file order, the bytes before the first such
// line (section false; not called when there are none) and then each section (section
// true): from its "[" to the next such line, its line break included, or to the end.
// Each piece begins and ends where characters do. Holds one section (and a piece of the
// file) at a time. visit returns false to stop the read. Errors as ReadHistoryBytes.
FileResult ForEachHistorySection(
    const QString& dataDir, const std::function<bool(QByteArrayView bytes, bool section)>& visit,
    qsizetype chunk = kHistoryReadChunk);
// The same on bytes in memory.
void ForEachSectionInBytes(QByteArrayView bytes,
                           const std::function<bool(QByteArrayView bytes, bool section)>& visit);

}  // namespace orvex
