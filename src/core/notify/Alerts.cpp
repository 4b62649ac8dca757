#include "core/notify/Alerts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "core/base/AtomicFile.h"
#include "core/base/DataDirLock.h"
#include "core/history/Trend.h"

namespace orvex {
namespace {

QString kindKey(AlertKind kind) {
    switch (kind) {
        case AlertKind::Indexed:
            return QStringLiteral("indexed");
        case AlertKind::Backlinks:
            return QStringLiteral("backlinks");
        case AlertKind::Blocked:
            return QStringLiteral("blocked");
    }
    return {};
}

QString refusalKey(const QString& domain, std::size_t engine) {
    return domain + u'\t' + EngineKey(engine);
}

// The text of a per cent with one decimal, never "-0.0".
QString percentText(double p) { return QString::number(p == 0 ? 0.0 : p, 'f', 1); }

}  // namespace

QString Alert::identity() const {
    return domain + u'\t' + EngineKey(engine) + u'\t' + kindKey(kind) + u'\t' + since;
}

QString AlertStatePath(const QString& dataDir) {
    return dataDir + QStringLiteral("/notify-state.txt");
}

// One entry a line, fields parted by tabs:
//   told <tab> day <tab> identity (itself four fields)
//   refused <tab> domain <tab> engine <tab> first <tab> last <tab> days
AlertState ParseAlertState(const QByteArray& bytes) {
    AlertState state;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QStringList f = line.split(u'\t');
        if (f.value(0) == u"told" && f.size() == 6) {
            state.told[QStringList(f.mid(2)).join(u'\t')] = f[1];
        } else if (f.value(0) == u"refused" && f.size() == 6) {
            bool ok = false;
            const int days = f[5].toInt(&ok);
            if (ok && days > 0) state.refusals[f[1] + u'\t' + f[2]] = {f[3], f[4], days};
        }
    }
    return state;
}

QByteArray AlertStateBytes(const AlertState& state) {
    QByteArray out;
    for (const auto& [identity, day] : state.told)
        out += "told\t" + day.toUtf8() + '\t' + identity.toUtf8() + '\n';
    for (const auto& [key, r] : state.refusals)
        out += "refused\t" + key.toUtf8() + '\t' + r.first.toUtf8() + '\t' + r.last.toUtf8() +
               '\t' + QByteArray::number(r.days) + '\n';
    return out;
}

std::vector<Alert> EvaluateRun(const std::vector<RunDomain>& run,
                               const std::vector<DomainSummary>& summaries,
                               const NotifyRules& rules, const QString& today, AlertState& state) {
    std::map<QString, const DomainSummary*> byDomain;
    for (const DomainSummary& s : summaries) byDomain.emplace(s.domain, &s);
    std::vector<Alert> alerts;
    for (const RunDomain& d : run) {
        if (!d.saved) continue;  // nothing learned: nothing fires, nothing is counted
        const auto found = byDomain.find(d.domain);
        const DomainSummary* s = found == byDomain.end() ? nullptr : found->second;
        for (std::size_t e = 0; e < kEngineCount; ++e) {
            const ProbeState indexed = d.states[SlotIndex(IndexedSlot(e))];
            const ProbeState backlinks = d.states[SlotIndex(BacklinkSlot(e))];
            // Falls of the figures read in this run.
            for (FigureKind kind : {FigureKind::Indexed, FigureKind::Backlinks}) {
                if ((kind == FigureKind::Indexed ? indexed : backlinks) != ProbeState::Ok || !s ||
                    s->date != today)
                    continue;
                const FigureSummary& f = s->engines[e].figure(kind);
                const std::optional<FigureChange>& c = f.change[0];
                if (!c || !c->percent || -*c->percent < rules.dropPercent ||
                    c->from < rules.minCount)
                    continue;
                Alert a;
                a.domain = d.domain;
                a.engine = e;
                a.kind = kind == FigureKind::Indexed ? AlertKind::Indexed : AlertKind::Backlinks;
                a.from = c->from;
                a.to = c->to;
                a.percent = c->percent;
                a.date = today;
                a.since = f.since(0);
                alerts.push_back(a);
            }
            // Refusals, counted once per saved day.
            const QString key = refusalKey(d.domain, e);
            if (indexed == ProbeState::Blocked || backlinks == ProbeState::Blocked) {
                AlertState::Refusals& r = state.refusals[key];
                if (r.days == 0) r.first = today;
                if (r.last != today) {
                    ++r.days;
                    r.last = today;
                }
                if (r.days >= rules.blockedDays) {
                    Alert a;
                    a.domain = d.domain;
                    a.engine = e;
                    a.kind = AlertKind::Blocked;
                    a.date = today;
                    a.since = r.first;
                    a.days = r.days;
                    alerts.push_back(a);
                }
            } else {
                state.refusals.erase(key);
            }
        }
    }
    return alerts;
}

std::vector<Alert> TakeNewAlerts(const std::vector<Alert>& alerts, const QString& today,
                                 AlertState& state) {
    const QDate now = ReadShortDate(today);
    for (auto it = state.told.begin(); it != state.told.end();) {
        const QDate told = ReadShortDate(it->second);
        if (now.isValid() && (!told.isValid() || told.daysTo(now) > kAlertMemoryDays))
            it = state.told.erase(it);
        else
            ++it;
    }
    std::vector<Alert> fresh;
    for (const Alert& a : alerts) {
        if (state.told.count(a.identity())) continue;
        state.told[a.identity()] = today;
        fresh.push_back(a);
    }
    return fresh;
}

void ForgetAlerts(const std::vector<Alert>& alerts, AlertState& state) {
    for (const Alert& a : alerts) state.told.erase(a.identity());
}

FileResult UpdateAlertState(const QString& dataDir,
                            const std::function<void(AlertState&)>& change) {
    const QString path = AlertStatePath(dataDir);
    FileValue<DataDirLock> lock = DataDirLock::AcquireForWriting(path);
    if (!lock) return lock.error();
    const FileRead read = ReadWholeFile(path);
    if (read.status == ReadStatus::Unreadable) return read.error;
    AlertState state = read.status == ReadStatus::Ok ? ParseAlertState(read.bytes) : AlertState();
    change(state);
    const QByteArray bytes = AlertStateBytes(state);
    if (read.status == ReadStatus::Ok && bytes == read.bytes) return {};
    if (read.status == ReadStatus::Missing && bytes.isEmpty()) return {};
    return WriteFileAtomically(path, bytes);
}

QString DigestText(const std::vector<Alert>& alerts, const QString& today) {
    QStringList lines{
        QStringLiteral("Orvex站长工具箱：%1 条提醒（%2）").arg(alerts.size()).arg(today)};
    for (const Alert& a : alerts) {
        const QString engine = EngineName(a.engine);
        if (a.kind == AlertKind::Blocked) {
            lines.append(QStringLiteral("%1：%2 已连续 %3 天拒绝查询（自 %4 起）")
                             .arg(a.domain, engine)
                             .arg(a.days)
                             .arg(a.since));
        } else {
            const QString what =
                a.kind == AlertKind::Indexed ? QStringLiteral("收录") : QStringLiteral("反链");
            lines.append(QStringLiteral("%1：%2%3 从 %4 降到 %5（%6%，%7 → %8）")
                             .arg(a.domain, engine, what)
                             .arg(a.from.value_or(0))
                             .arg(a.to.value_or(0))
                             .arg(percentText(a.percent.value_or(0)), a.since, a.date));
        }
    }
    return lines.join(u'\n');
}

QByteArray WebhookBody(const QString& text, const std::vector<Alert>& alerts) {
    QJsonArray list;
    for (const Alert& a : alerts) {
        QJsonObject o{
            {QStringLiteral("domain"), a.domain},
            {QStringLiteral("engine"), EngineKey(a.engine)},
            {QStringLiteral("kind"), kindKey(a.kind)},
            {QStringLiteral("from"), a.from ? QJsonValue(double(*a.from)) : QJsonValue()},
            {QStringLiteral("to"), a.to ? QJsonValue(double(*a.to)) : QJsonValue()},
            {QStringLiteral("percent"), a.percent ? QJsonValue(*a.percent) : QJsonValue()},
            {QStringLiteral("date"), a.date}};
        list.append(o);
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("alerts"), list}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace orvex
