#include "core/history/WholeExport.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include "core/base/AtomicFile.h"
#include "core/base/MessageLanguage.h"
#include "core/history/Export.h"
#include "core/history/HistoryBytes.h"
#include "core/history/TrendSheet.h"

namespace orvex {
namespace {

constexpr int kSheetNameLength = 31;
// The trend's numbers begin one column after the table's.
constexpr lxw_col_t kTrendColumn = lxw_col_t(kHistoryColumnCount) + 1;

QString describe(lxw_error code) { return QString::fromUtf8(lxw_strerror(code)); }

// The first n characters (code points) of text.
QString firstCharacters(const QString& text, int n) {
    QString out;
    int count = 0;
    for (qsizetype i = 0; i < text.size() && count < n; ++i, ++count) {
        out += text[i];
        if (text[i].isHighSurrogate() && i + 1 < text.size()) out += text[++i];
    }
    return out;
}

int characters(const QString& text) { return int(text.toUcs4().size()); }

// The summary sheet: one row per domain, written as the domains come.
class SummarySheet {
public:
    SummarySheet(lxw_workbook* workbook, lxw_worksheet* sheet) : m_sheet(sheet) {
        m_title = workbook_add_format(workbook);
        m_change = workbook_add_format(workbook);
        m_plain = workbook_add_format(workbook);
        if (m_title) {
            format_set_bold(m_title);
            format_set_align(m_title, LXW_ALIGN_CENTER);
        }
        // A fall shows in red, as the spreadsheet marks a negative number.
        if (m_change) format_set_num_format(m_change, "+0.0%;[Red]-0.0%;0.0%");
        if (m_plain) format_set_align(m_plain, LXW_ALIGN_RIGHT);
    }

    lxw_error titles() {
        if (!m_title || !m_change || !m_plain) return LXW_ERROR_MEMORY_MALLOC_FAILED;
        QStringList t{QStringLiteral("域名"), QStringLiteral("日期")};
        for (std::size_t e = 0; e < kEngineCount; ++e) {
            for (Slot slot : {IndexedSlot(e), BacklinkSlot(e)}) {
                t << SlotLabel(slot) << QStringLiteral("前一天") << QStringLiteral("7天")
                  << QStringLiteral("30天");
            }
        }
        m_columns = lxw_col_t(t.size());
        lxw_error result = worksheet_set_column(m_sheet, 0, 0, 24, nullptr);
        if (result == LXW_NO_ERROR) result = worksheet_set_column(m_sheet, 1, 1, 11, nullptr);
        if (result == LXW_NO_ERROR)
            result = worksheet_set_column(m_sheet, 2, m_columns - 1, 10, nullptr);
        for (lxw_col_t c = 0; c < m_columns && result == LXW_NO_ERROR; ++c)
            result = worksheet_write_string(m_sheet, 0, c, t[c].toUtf8().constData(), m_title);
        worksheet_freeze_panes(m_sheet, 1, 1);
        return result;
    }

    lxw_error add(const DomainSummary& s) {
        if (m_row >= LXW_ROW_MAX) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        lxw_error result =
            worksheet_write_string(m_sheet, m_row, 0, s.domain.toUtf8().constData(), nullptr);
        if (result == LXW_NO_ERROR && !s.date.isEmpty())
            result =
                worksheet_write_string(m_sheet, m_row, 1, s.date.toUtf8().constData(), nullptr);
        lxw_col_t c = 2;
        for (const EngineSummary& e : s.engines) {
            for (const FigureSummary* f : {&e.indexed, &e.backlinks}) {
                if (result == LXW_NO_ERROR && f->latest)
                    result = worksheet_write_number(m_sheet, m_row, c, double(*f->latest), nullptr);
                ++c;
                for (const std::optional<FigureChange>& change : f->change) {
                    if (result == LXW_NO_ERROR && change) {
                        if (change->percent)
                            result = worksheet_write_number(m_sheet, m_row, c,
                                                            *change->percent / 100.0, m_change);
                        else  // from zero: no per cent, the difference itself
                            result = worksheet_write_string(
                                m_sheet, m_row, c,
                                (QStringLiteral("+") + QString::number(change->to))
                                    .toUtf8()
                                    .constData(),
                                m_plain);
                    }
                    ++c;
                }
            }
        }
        ++m_row;
        return result;
    }

    lxw_error finish() {
        // The spreadsheet's own sorting and filtering over the whole table.
        return worksheet_autofilter(m_sheet, 0, 0, std::max<lxw_row_t>(m_row - 1, 1),
                                    m_columns - 1);
    }

private:
    lxw_worksheet* m_sheet;
    lxw_format* m_title = nullptr;
    lxw_format* m_change = nullptr;
    lxw_format* m_plain = nullptr;
    lxw_row_t m_row = 1;
    lxw_col_t m_columns = 0;
};

// One workbook being written.
class WholeWorkbook {
public:
    explicit WholeWorkbook(const QByteArray& file) : m_workbook(workbook_new(file.constData())) {}
    ~WholeWorkbook() {
        if (m_workbook) lxw_workbook_free(m_workbook);
    }
    WholeWorkbook(const WholeWorkbook&) = delete;
    WholeWorkbook& operator=(const WholeWorkbook&) = delete;

    lxw_error begin() {
        if (!m_workbook) return LXW_ERROR_MEMORY_MALLOC_FAILED;
        const QByteArray caption = ExportCaption().toUtf8();
        lxw_doc_properties properties{};
        properties.title = const_cast<char*>(caption.constData());
        lxw_error result = workbook_set_properties(m_workbook, &properties);
        lxw_worksheet* sheet =
            workbook_add_worksheet(m_workbook, SummarySheetName().toUtf8().constData());
        m_centred = AddCentredFormat(m_workbook);
        m_title = AddTitleFormat(m_workbook);
        if (!sheet || !m_centred || !m_title) return LXW_ERROR_MEMORY_MALLOC_FAILED;
        m_summary = std::make_unique<SummarySheet>(m_workbook, sheet);
        m_taken.insert(SummarySheetName().toCaseFolded());
        return result == LXW_NO_ERROR ? m_summary->titles() : result;
    }

    lxw_error add(const QString& domain, const std::vector<HistoryRow>& rows) {
        lxw_error result = m_summary->add(SummariseRows(domain, rows));
        const QString name = uniqueName(domain);
        const QByteArray nameBytes = name.toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(m_workbook, nameBytes.constData());
        if (!sheet) return LXW_ERROR_MEMORY_MALLOC_FAILED;
        const TextGrid grid = HistoryGrid(rows);
        if (result == LXW_NO_ERROR)
            result = WriteHistoryTable(sheet, grid, m_centred, m_title, kTrendColumn - 1);
        if (result == LXW_NO_ERROR)
            result = WriteTrendColumns(m_workbook, sheet, nameBytes, grid, kTrendColumn);
        ++m_domains;
        return result;
    }

    lxw_error close() {
        lxw_error result = m_summary->finish();
        if (result == LXW_NO_ERROR)
            result = workbook_close(m_workbook);
        else
            lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
        return result;
    }

    int domains() const { return m_domains; }

private:
    QString uniqueName(const QString& domain) {
        const QString name = DomainSheetNames({domain}, m_taken.values()).front();
        m_taken.insert(name.toCaseFolded());
        return name;
    }

    lxw_workbook* m_workbook;
    lxw_format* m_centred = nullptr;
    lxw_format* m_title = nullptr;
    std::unique_ptr<SummarySheet> m_summary;
    QSet<QString> m_taken;  // case-folded
    int m_domains = 0;
};

WholeExportResult failed(const QString& why) { return {false, 0, why}; }

}  // namespace

QString SummarySheetName() { return QStringLiteral("全部域名"); }

QStringList DomainSheetNames(const QStringList& domains, const QStringList& taken) {
    QSet<QString> used;
    for (const QString& t : taken) used.insert(t.toCaseFolded());
    used.insert(QStringLiteral("history"));
    QStringList names;
    for (const QString& domain : domains) {
        QString base;
        for (QChar c : domain) {
            const bool bad = c.unicode() < 0x20 || c == u'[' || c == u']' || c == u':' ||
                             c == u'*' || c == u'?' || c == u'/' || c == u'\\' || c == u'\'' ||
                             c.unicode() == 0x7F;
            base += bad ? QChar(u'_') : c;
        }
        if (base.isEmpty()) base = QStringLiteral("_");
        base = firstCharacters(base, kSheetNameLength);
        QString name = base;
        for (int n = 2; used.contains(name.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            name = firstCharacters(base, kSheetNameLength - characters(suffix)) + suffix;
        }
        used.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

WholeExportResult WriteWholeHistoryWorkbook(const QString& path, const QString& dataDir) {
    if (path.isEmpty()) return failed(describe(LXW_ERROR_NULL_PARAMETER_IGNORED));
    const QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QFileInfo(temp).isDir())
        return failed(Message("临时文件夹不存在: %1").arg(qEnvironmentVariable("TMPDIR")));
    // The library writes a scratch file, whose bytes then replace the target at once.
    QTemporaryFile scratch(temp + QStringLiteral("/orvex-export-XXXXXX.xlsx"));
    if (!scratch.open()) return failed(scratch.errorString());
    scratch.close();
    const QByteArray name = QFile::encodeName(scratch.fileName());

    int domains = 0;
    lxw_error result = LXW_NO_ERROR;
    QString readError;
    // The file a section at a time; a file whose tables need the plain read is read
    // whole, into a workbook begun afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        WholeWorkbook book(name);
        result = book.begin();
        bool regular = true;
        if (attempt == 0) {
            const FileValue<bool> read =
                ForEachDomainSection(dataDir, [&](const QString& domain, QByteArrayView bytes) {
                    result = book.add(domain, DomainHistoryRowsInBytes(bytes, domain));
                    return result == LXW_NO_ERROR;
                });
            if (!read) readError = read.error().message();
            regular = !read || *read;
        } else {
            const FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir);
            if (!bytes) {
                readError = bytes.error().message();
            } else if (result == LXW_NO_ERROR) {
                ForEachDomainTableInBytes(
                    *bytes, [&](const QString& domain, std::vector<HistoryRow>&& rows) {
                        result = book.add(domain, rows);
                        return result == LXW_NO_ERROR;
                    });
            }
        }
        if (!readError.isEmpty()) return failed(readError);
        if (!regular && result == LXW_NO_ERROR) continue;
        if (result == LXW_NO_ERROR) result = book.close();
        domains = book.domains();
        break;
    }
    if (result != LXW_NO_ERROR) return failed(describe(result));
    const FileRead written = ReadWholeFile(scratch.fileName());
    if (written.status != ReadStatus::Ok)
        return failed(QStringLiteral("cannot read the workbook back"));
    const FileResult saved = WriteFileAtomically(path, written.bytes);
    if (!saved) return failed(saved.error().reason);
    return {true, domains, {}};
}

}  // namespace orvex
