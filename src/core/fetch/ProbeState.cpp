#include "core/fetch/ProbeState.h"

#include <array>

#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

constexpr std::array<const char*, 6> kStateNames = {"ok",     "not_found", "blocked",
                                                    "failed", "retired",   "pending"};

QString nameOr(const QString& name) { return name.isEmpty() ? QStringLiteral("网站") : name; }

QString statusNote(int status) {
    return QStringLiteral("（HTTP ") + QString::number(status) + QStringLiteral("）");
}

}  // namespace

QString ProbeStateName(ProbeState state) {
    return QString::fromLatin1(kStateNames[std::size_t(state)]);
}

std::optional<ProbeState> ProbeStateFromName(QStringView name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i)
        if (name == QLatin1String(kStateNames[i])) return ProbeState(int(i));
    return std::nullopt;
}

QString SlotStatus::PendingReason() { return QStringLiteral("尚未取得数值"); }

qsizetype FindSignature(QStringView pageText, const QString& finalUrl,
                        const QStringList& signatures) {
    for (qsizetype i = 0; i < signatures.size(); ++i) {
        const QString& s = signatures[i];
        if (s.isEmpty()) continue;
        if (FindMarker(pageText, s) >= 0 || FindMarker(finalUrl, s) >= 0) return i;
    }
    return -1;
}

bool HoldsSignatureLoosely(QStringView visibleText, const QStringList& signatures) {
    if (visibleText.isEmpty() || signatures.isEmpty()) return false;
    // The text's blanks are skipped as it is compared, so it is never copied: its first
    // character found fast, the rest compared in place.
    auto fold = [](QChar c) { return c.unicode() < 0x250 ? c.toLower() : c; };
    for (const QString& s : signatures) {
        QString sig;
        for (QChar c : s)
            if (!c.isSpace()) sig += fold(c);
        if (sig.isEmpty()) continue;
        const QStringView first = QStringView(sig).first(1);
        for (qsizetype at = FindMarker(visibleText, first, 0); at >= 0;
             at = FindMarker(visibleText, first, at + 1)) {
            qsizetype p = at + 1;
            qsizetype k = 1;
            while (k < sig.size() && p < visibleText.size()) {
                const QChar c = visibleText[p];
                if (c.isSpace()) {
                    ++p;
                } else if (fold(c) == sig[k]) {
                    ++p;
                    ++k;
                } else {
                    break;
                }
            }
            if (k == sig.size()) return true;
        }
    }
    return false;
}

QString FailureReason(const FetchResult& fetch, const QString& serviceName) {
    const QString name = nameOr(serviceName);
    const QString again = fetch.skipped ? QStringLiteral("（本次查询中不再等待）") : QString();
    switch (fetch.error) {
        case FetchError::None:
            break;
        case FetchError::UnsafeUrl:
            return QStringLiteral("请求地址无效，没有向") + name + QStringLiteral("发出请求");
        case FetchError::ConnectFailed:
            return name + QStringLiteral("无法连接") + again;
        case FetchError::BadCertificate:
            return name + QStringLiteral(
                              "的HTTPS证书无法验证（自签名、已过期或不属于该网站），没有读取页面");
        case FetchError::Timeout:
            return name + QStringLiteral("超时") + again;
        case FetchError::TooBig:
            return name + QStringLiteral("返回的页面过大");
        case FetchError::TooManyRedirects:
            return name + QStringLiteral("重定向次数过多");
        case FetchError::BadResponse:
            return name + QStringLiteral("的响应不完整或无法识别");
        case FetchError::Shutdown:
            return QStringLiteral("程序正在退出，没有等待") + name;
        case FetchError::Deadline:
            return QStringLiteral("查询超过总时限，没有等到") + name;
        // The proxy's own failures name the proxy, never the service behind it.
        case FetchError::ProxyFailed:
            return QStringLiteral("代理 ") + fetch.proxy +
                   QStringLiteral(" 无法连接或无法转发请求") + again;
        case FetchError::ProxyRefused:
            return QStringLiteral("代理 ") + fetch.proxy + QStringLiteral(" 拒绝了请求（HTTP ") +
                   QString::number(fetch.httpStatus > 0 ? fetch.httpStatus : 407) +
                   QStringLiteral("，用户名或密码不对）");
        case FetchError::Paused:
            return name + QStringLiteral("刚拒绝过请求，暂停询问（还有 ") +
                   QString::number(fetch.pauseLeftSeconds) + QStringLiteral(" 秒）");
        case FetchError::GivenUp:
            return name + QStringLiteral("已两次拒绝请求，本次运行不再询问");
        case FetchError::Cancelled:
            return QStringLiteral("查询已停止，没有询问") + name;
    }
    return name + QStringLiteral("没有返回页面");
}

QString RetiredByUserReason() { return QStringLiteral("已在 probes.ini 中停用，没有发出请求"); }

QString FoundReason(const QString& serviceName) {
    return nameOr(serviceName) + QStringLiteral("返回了数值");
}

QString NotFoundReason(const QString& serviceName) {
    return nameOr(serviceName) + QStringLiteral("页面上没有找到数值（没有此项数据，或页面已改版）");
}

QString NotANumberReason(const QString& serviceName) {
    return nameOr(serviceName) + QStringLiteral("页面上有标记，但标记之间不是数值");
}

std::optional<SlotStatus> RefusalOf(const FetchResult& fetch, QStringView pageText,
                                    QStringView visibleText, const PageService& service) {
    if (FindSignature(pageText, fetch.finalUrl, service.signatures) < 0 &&
        !HoldsSignatureLoosely(visibleText, service.signatures))
        return std::nullopt;
    const QString name = nameOr(service.name);
    if (fetch.redirects > 0)
        return SlotStatus{ProbeState::Blocked, name + QStringLiteral("跳转到安全验证页面")};
    return SlotStatus{ProbeState::Blocked,
                      name + QStringLiteral("返回安全验证页面") +
                          (fetch.httpStatus > 0 ? statusNote(fetch.httpStatus) : QString())};
}

SlotStatus NoFigureStatus(const FetchResult& fetch, const PageService& service, bool markersFound) {
    const QString name = nameOr(service.name);
    if (fetch.httpStatus == 403)
        return {ProbeState::Blocked, name + QStringLiteral("拒绝了请求") + statusNote(403)};
    if (fetch.httpStatus == 429) {
        QString reason = name + QStringLiteral("限制了请求频率") + statusNote(429);
        bool seconds = false;
        const int wait = fetch.retryAfter.toInt(&seconds);
        if (seconds && wait > 0)
            reason += QStringLiteral("，") + QString::number(wait) + QStringLiteral(" 秒后可再试");
        return {ProbeState::Blocked, reason};
    }
    if (fetch.httpStatus >= 400)
        return {ProbeState::Failed,
                name + QStringLiteral("返回错误") + statusNote(fetch.httpStatus)};
    return {ProbeState::NotFound,
            markersFound ? NotANumberReason(service.name) : NotFoundReason(service.name)};
}

SlotStatus NoPageStatus(const FetchResult& fetch, const QString& serviceName) {
    // Not asked because the service refused before: still its refusal.
    const bool refused = fetch.error == FetchError::Paused || fetch.error == FetchError::GivenUp;
    return {refused ? ProbeState::Blocked : ProbeState::Failed, FailureReason(fetch, serviceName)};
}

SlotStatus JudgePage(const FetchResult& fetch, QStringView pageText, bool valueFound,
                     const PageService& service) {
    if (!fetch.ok) return NoPageStatus(fetch, service.name);
    if (const std::optional<SlotStatus> refused =
            RefusalOf(fetch, pageText, QStringView(), service))
        return *refused;
    if (valueFound) return {ProbeState::Ok, FoundReason(service.name)};
    return NoFigureStatus(fetch, service, false);
}

}  // namespace orvex
