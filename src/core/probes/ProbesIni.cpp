#include "core/probes/ProbesIni.h"

#include <sys/stat.h>

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "core/base/AtomicFile.h"
#include "core/base/MessageLanguage.h"
#include "core/base/TextCodec.h"

namespace orvex {
namespace {

// Blanks are spaces and tabs (and the CR of a CR LF line): a full-width space is part
// of a marker, as Chinese pages print one between words.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

QStringView TrimBlanks(QStringView s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && IsBlank(s[from])) ++from;
    while (to > from && IsBlank(s[to - 1])) --to;
    return s.sliced(from, to - from);
}

// A value in double quotes is what stands between them; otherwise the trimmed text.
QString ValueText(QStringView raw) {
    const QStringView t = TrimBlanks(raw);
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        return t.sliced(1, t.size() - 2).toString();
    return t.toString();
}

std::optional<Endpoint> EndpointOfKey(QStringView key) {
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        if (key.compare(QLatin1String(EndpointKey(Endpoint(i))), Qt::CaseInsensitive) == 0)
            return Endpoint(i);
    return std::nullopt;
}

// The slot a section name stands for.
std::optional<Slot> SlotOfSection(QStringView name) {
    for (std::size_t i = 0; i < kSlotCount; ++i)
        if (name.compare(SlotKey(Slot(i)), Qt::CaseInsensitive) == 0) return Slot(i);
    return std::nullopt;
}

enum class Key { Endpoint, Path, Start, End, FallbackStart, FallbackEnd, Retired, Pattern };

std::optional<Key> KeyOf(QStringView name) {
    static const std::pair<const char*, Key> kKeys[] = {
        {"endpoint", Key::Endpoint},
        {"path", Key::Path},
        {"start", Key::Start},
        {"end", Key::End},
        {"fallback_start", Key::FallbackStart},
        {"fallback_end", Key::FallbackEnd},
        {"retired", Key::Retired},
        {"pattern", Key::Pattern},
    };
    for (const auto& [text, key] : kKeys)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return key;
    return std::nullopt;
}

// One slot's section (the same slot may have several in one file: they add up).
struct SlotSection {
    std::optional<ProbeRow> row;  // the built-in row, amended key by key (none for the PageRank)
    std::optional<bool> retired;  // retired = true|false
    bool amended = false;         // some key of the row was given
    bool patterns = false;        // some pattern line was given: the built-in patterns are gone
    bool broken = false;          // some line of it has a problem: the built-in row stays
};

class Parser {
public:
    Parser(const QString& fileName, bool undecodable)
        : m_file(fileName), m_undecodable(undecodable) {}

    void line(int number, QStringView text) {
        m_line = number;
        const QStringView t = TrimBlanks(text);
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return;
        if (m_undecodable && t.contains(QChar::ReplacementCharacter)) {
            unreadable(Message("这一行含有无法解码的字节（文件应为 UTF-8 或 GBK 编码）"));
            return;
        }
        if (t.startsWith(u'[')) {
            section(t);
            return;
        }
        const qsizetype eq = t.indexOf(u'=');
        const QStringView name = eq < 0 ? QStringView() : TrimBlanks(t.first(eq));
        if (name.isEmpty()) {
            unreadable(Message("无法识别这一行（应为 [节名] 或 键 = 值）"));
            return;
        }
        const QStringView raw = t.sliced(eq + 1);
        switch (m_in) {
            case In::Nothing:
                problem(Message("键 %1 不在任何节中，被忽略").arg(name));
                return;
            case In::Ignored:
                return;  // the section itself was reported
            case In::Blocked:
                blocked(name, raw);
                return;
            case In::Slot:
                slotKey(name, raw);
                return;
        }
    }

    ProbesIni finish() {
        for (auto& [slot, s] : m_sections) {
            if (s.broken) continue;
            if (s.retired) m_result.retired[SlotIndex(slot)] = *s.retired;
            // The row comes from probes.ini when its page or markers do.
            if (!s.amended) continue;
            for (ProbeRow& row : m_result.rows) {
                if (row.slot != slot) continue;
                row = *s.row;
                row.source = ProbeSource::ProbesIni;
            }
        }
        return std::move(m_result);
    }

private:
    enum class In { Nothing, Ignored, Blocked, Slot };

    void problem(const QString& what) {
        m_result.problems.append(m_file + u':' + QString::number(m_line) + QStringLiteral(": ") +
                                 what);
    }
    // A problem in a slot's section: the whole section is dropped.
    void slotProblem(const QString& what) {
        SlotSection& s = m_sections.at(m_slot);
        s.broken = true;
        problem(Message("%1，[%2] 保留内置设置").arg(what, SlotKey(m_slot)));
    }
    void unreadable(const QString& what) {
        if (m_in == In::Slot)
            slotProblem(what);
        else
            problem(what);
    }

    void section(QStringView t) {
        if (!t.endsWith(u']') || t.size() < 3) {
            // Its keys belong to no section we know: they are not applied anywhere.
            problem(Message("无法识别这一行（节名应写作 [节名]），这一节被忽略"));
            m_in = In::Ignored;
            return;
        }
        const QStringView name = TrimBlanks(t.sliced(1, t.size() - 2));
        if (name.compare(QLatin1String("blocked"), Qt::CaseInsensitive) == 0) {
            m_in = In::Blocked;
            return;
        }
        const std::optional<Slot> slot = SlotOfSection(name);
        if (!slot) {
            problem(Message("没有名为 [%1] 的探针，这一节被忽略（探针名见 orvex-cli probes）")
                        .arg(name));
            m_in = In::Ignored;
            return;
        }
        m_in = In::Slot;
        m_slot = *slot;
        SlotSection section;
        if (const ProbeRow* row = FindProbeRow(m_slot)) section.row = *row;
        m_sections.try_emplace(m_slot, section);
    }

    void blocked(QStringView name, QStringView raw) {
        const std::optional<Endpoint> endpoint = EndpointOfKey(name);
        if (!endpoint) {
            problem(
                Message(
                    "[blocked] 中没有名为 %1 的端点（应为 endpoints.ini [hosts] 中的键），被忽略")
                    .arg(name));
            return;
        }
        QStringList& list = m_result.blocked[std::size_t(*endpoint)];
        for (QStringView piece : raw.split(u'|')) {
            const QString signature = ValueText(piece);
            if (!signature.isEmpty() && !list.contains(signature)) list.append(signature);
        }
    }

    void slotKey(QStringView name, QStringView raw) {
        const std::optional<Key> key = KeyOf(name);
        if (!key) {
            slotProblem(
                Message(
                    "未知的键 %1（可用 "
                    "endpoint、path、start、end、fallback_start、fallback_end、pattern、retired）")
                    .arg(name));
            return;
        }
        SlotSection& s = m_sections.at(m_slot);
        const QString value = ValueText(raw);
        if (*key == Key::Retired) {
            if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                s.retired = true;
            } else if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                s.retired = false;
            } else {
                slotProblem(Message("retired = %1：应为 true 或 false").arg(value));
            }
            return;
        }
        if (!s.row) {
            // The PageRank has a lookup of its own, not a row: it can only be retired.
            slotProblem(Message("[%1] 只能设置 retired").arg(SlotKey(m_slot)));
            return;
        }
        switch (*key) {
            case Key::Endpoint: {
                const std::optional<Endpoint> endpoint = EndpointOfKey(value);
                if (!endpoint) {
                    slotProblem(Message("endpoint = %1：没有这个端点（应为 endpoints.ini "
                                        "[hosts] 中的键，如 bing）")
                                    .arg(value));
                    return;
                }
                s.row->endpoint = *endpoint;
                break;
            }
            case Key::Path:
                if (!value.startsWith(u'/')) {
                    slotProblem(Message("path = %1：路径应以 / 开头").arg(value));
                    return;
                }
                s.row->path = value;
                break;
            case Key::Start:
                if (value.isEmpty()) {
                    slotProblem(Message("start 为空"));
                    return;
                }
                s.row->start = value;
                break;
            case Key::End:
                s.row->end = value;
                break;
            case Key::FallbackStart:
                s.row->fallbackStart = value;
                break;
            case Key::FallbackEnd:
                s.row->fallbackEnd = value;
                break;
            case Key::Retired:
                break;
            case Key::Pattern: {
                // The first pattern line of a slot replaces its built-in patterns; an
                // empty one adds nothing, so "pattern =" alone removes them.
                if (!s.patterns) s.row->patterns.clear();
                s.patterns = true;
                if (value.isEmpty()) break;
                QString why;
                if (!ParseCountPattern(value, &why)) {
                    slotProblem(Message("pattern = %1：%2").arg(value, why));
                    return;
                }
                s.row->patterns.append(value);
                break;
            }
        }
        s.amended = true;
    }

    const QString m_file;
    const bool m_undecodable;
    int m_line = 0;
    In m_in = In::Nothing;
    Slot m_slot = Slot::ChinaRank;
    std::map<Slot, SlotSection> m_sections;
    ProbesIni m_result;
};

QString notRegularInChinese(mode_t mode) {
    if (S_ISFIFO(mode)) return Message("不是普通文件（是 FIFO），未读取");
    if (S_ISDIR(mode)) return Message("是一个目录，不是文件，未读取");
    return Message("不是普通文件，未读取");
}

}  // namespace

QString ProbesIniPath(const QString& dataDir) { return dataDir + QStringLiteral("/probes.ini"); }

ProbesIni ParseProbesIni(const QString& text, const QString& fileName, bool undecodable) {
    Parser parser(fileName, undecodable);
    int number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) parser.line(++number, line);
    return parser.finish();
}

ProbesIni ReadProbesIni(const QString& dataDir) {
    const QString path = ProbesIniPath(dataDir);
    ProbesIni none;
    // Looked at before it is opened: opening a FIFO would wait for a writer.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            none.problems.append(Message("%1: 无法读取：%2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return none;
    }
    if (!S_ISREG(st.st_mode)) {
        none.problems.append(path + QStringLiteral(": ") + notRegularInChinese(st.st_mode));
        return none;
    }
    errno = 0;
    const FileRead file = ReadWholeFile(path);
    const int err = errno;
    if (file.status == ReadStatus::Missing) return none;
    if (file.status != ReadStatus::Ok) {
        none.problems.append(
            err ? Message("%1: 无法读取：%2").arg(path, QString::fromLocal8Bit(std::strerror(err)))
                : Message("%1: 无法读取").arg(path));
        return none;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);  // a leading byte-order mark is skipped
    QString text = utf8.decode(file.bytes);
    bool undecodable = false;
    if (utf8.hasError()) {
        text = DecodeGbk(file.bytes);
        undecodable = text.contains(QChar::ReplacementCharacter);
    }
    return ParseProbesIni(text, path, undecodable);
}

QStringList LoadProbesIni(const QString& dataDir) {
    const ProbesIni ini = ReadProbesIni(dataDir);
    SetActiveProbeTable(ini.rows);
    SetActiveRetiredSlots(ini.retired);
    SetExtraSignatures(ini.blocked);
    return ini.problems;
}

}  // namespace orvex
