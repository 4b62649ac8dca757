#include "core/app/QueryCycleSummary.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "core/base/MessageLanguage.h"
#include "core/probes/ProbeTable.h"

namespace orvex {
namespace {

// Where the service's name stands in a clause.
const QString kName = QStringLiteral("\x01");

// The reason without the note that a host is not asked again: the service's
// trouble is the same for each of its slots.
QString Plain(const QString& reason) {
    QString plain = reason;
    plain.remove(QStringLiteral("（本次查询中不再等待）"));
    return plain;
}

// What a reason says about its service, with the name taken out, so that services
// with the same trouble can share one clause. The kind of verification page is a
// detail of the tooltip, not of the sentence.
QString Shape(const SlotStatus& status, const QString& name) {
    QString shape = Plain(status.reason);
    const qsizetype at = shape.indexOf(name);
    if (at >= 0) shape.replace(at, name.size(), kName);
    if (status.state == ProbeState::Blocked && shape.contains(QStringLiteral("安全验证")))
        shape = kName + QStringLiteral("拒绝了请求（安全验证）");
    return shape;
}

QString Fill(QString shape, const QString& names) {
    const qsizetype at = shape.indexOf(kName);
    if (at >= 0) shape.replace(at, kName.size(), names);
    return shape;
}

}  // namespace

Endpoint SlotService(Slot slot) {
    // The service the slot's probe asks, as probes.ini may have moved it.
    const ProbeRows table = ActiveProbeTable();
    if (const ProbeRow* row = FindProbeRow(table, slot)) return row->endpoint;
    return DefaultSlotEndpoint(slot);
}

bool AnySlotAnswered(const SlotStates& states) {
    for (const SlotStatus& s : states)
        if (IsAnswer(s.state)) return true;
    return false;
}

bool SaveStoresAnswer(const SlotStates& states) {
    for (std::size_t k = 0; k < kSlotCount; ++k)
        if (DayLineStores(Slot(k)) && IsAnswer(states[k].state)) return true;
    return false;
}

SiteMetrics SavedMetrics(const SiteMetrics& shown, const SlotStates& states, SlotMask* keep) {
    SiteMetrics saved = shown;
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const bool kept = IsTrouble(states[k].state) || states[k].state == ProbeState::Retired;
        if (keep) (*keep)[k] = kept;
        if (kept) saved[k] = kNotFound;
    }
    return saved;
}

std::vector<ServiceTrouble> ServiceTroubles(const SlotStates& states) {
    std::array<std::vector<Slot>, kEndpointCount> bySlot;
    std::array<QString, kEndpointCount> first;
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        if (!IsTrouble(states[k].state)) continue;
        const std::size_t e = std::size_t(SlotService(Slot(k)));
        if (bySlot[e].empty()) first[e] = Plain(states[k].reason);
        bySlot[e].push_back(Slot(k));
    }
    std::vector<ServiceTrouble> troubles;
    for (std::size_t e = 0; e < kEndpointCount; ++e)
        if (!bySlot[e].empty()) troubles.push_back({Endpoint(e), first[e], std::move(bySlot[e])});
    return troubles;
}

QString TroubleSentence(const SlotStates& states) {
    // Clauses in the order their first service comes, each naming all its services.
    struct Clause {
        QString shape;
        QStringList names;
    };
    std::vector<Clause> clauses;
    for (const ServiceTrouble& t : ServiceTroubles(states)) {
        const QString name = ServiceName(t.service);
        const SlotStatus& status = states[SlotIndex(t.slots.front())];
        const QString shape = Shape(status, name);
        auto it = std::find_if(clauses.begin(), clauses.end(),
                               [&](const Clause& c) { return c.shape == shape; });
        if (it == clauses.end())
            clauses.push_back({shape, {name}});
        else
            it->names.append(name);
    }
    QStringList parts;
    for (const Clause& c : clauses) parts.append(Fill(c.shape, c.names.join(QStringLiteral("、"))));
    return parts.join(QStringLiteral("；"));
}

QString NotFoundHint(const SlotStates& states, const QString& domain) {
    QStringList names;
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        if (states[k].state != ProbeState::NotFound) continue;
        const QString name = ServiceName(SlotService(Slot(k)));
        if (!names.contains(name)) names.append(name);
    }
    if (names.isEmpty()) return {};
    return Message(
               "%1页面上没有找到数值，如果页面已改版，运行 orvex-cli doctor --propose %2 "
               "可得到新的规则")
        .arg(names.join(QStringLiteral("、")), domain);
}

}  // namespace orvex
