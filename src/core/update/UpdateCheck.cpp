#include "core/update/UpdateCheck.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>

#include "core/base/MessageLanguage.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/ProbeState.h"

namespace orvex {
namespace {

UpdateOffer Failure(const QString& reason) {
    UpdateOffer result;
    result.state = UpdateState::Failed;
    result.reason = reason;
    return result;
}

bool HoldsMarkup(QStringView line) { return line.contains(u'<') || line.contains(u'>'); }

}  // namespace

QString OwnVersionText() { return QStringLiteral(ORVEX_VERSION); }

namespace {

std::optional<QList<qulonglong>> VersionParts(QStringView text) {
    text = text.trimmed();
    if (text.startsWith(u'V') || text.startsWith(u'v')) text = text.mid(1);
    // A note after the number, behind a blank ("9.0 (2026-12)"), is no part of it.
    if (const qsizetype blank = text.indexOf(QRegularExpression(QStringLiteral("[ \\t]")));
        blank >= 0)
        text = text.first(blank);
    if (text.isEmpty()) return std::nullopt;
    QList<qulonglong> parts;
    for (QStringView part : text.split(u'.')) {
        if (part.isEmpty() || part.size() > 9) return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9') return std::nullopt;
        parts.append(part.toULongLong());
    }
    return parts;
}

}  // namespace

std::optional<int> CompareVersions(QStringView a, QStringView b) {
    const auto x = VersionParts(a);
    const auto y = VersionParts(b);
    if (!x || !y) return std::nullopt;
    for (qsizetype i = 0; i < std::max(x->size(), y->size()); ++i) {
        const qulonglong p = x->value(i, 0);
        const qulonglong q = y->value(i, 0);
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

QString UpdateFileUrl(const Endpoints& endpoints) {
    return endpoints.url(Endpoint::Update, QStringLiteral("/tamsel/shenji.txt"));
}

QString DownloadPageUrl(const Endpoints& endpoints) {
    return endpoints.url(Endpoint::Update, QStringLiteral("/tamsel/"));
}

QString UpdateStateName(UpdateState state) {
    switch (state) {
        case UpdateState::Offer:
            return QStringLiteral("offer");
        case UpdateState::Current:
            return QStringLiteral("current");
        case UpdateState::Failed:
            break;
    }
    return QStringLiteral("failed");
}

UpdateOffer CheckForUpdate(const QString& updateFileText) {
    // Only CR LF ends the first line: a file with bare line feeds is one line, and a
    // blank before the break belongs to the version text. The line is bounded first,
    // so an answer of megabytes costs no more than a short one from here on.
    const qsizetype end = updateFileText.indexOf(QStringLiteral("\r\n"));
    const QString line =
        BoundValue(QStringView(updateFileText).first(end < 0 ? updateFileText.size() : end));
    if (line.isEmpty()) return Failure(Message("更新文件的第一行是空的，没有版本信息"));
    if (line.size() > kMaxVersionLength)
        return Failure(
            Message("更新文件的第一行超过 %1 个字符，不是版本号").arg(kMaxVersionLength));
    if (HoldsMarkup(line)) return Failure(Message("更新文件的第一行含有网页标记，不是版本号"));
    const std::optional<int> order = CompareVersions(line, OwnVersionText());
    if (!order) return Failure(Message("更新文件的第一行不是版本号"));
    UpdateOffer result;
    result.version = line;
    result.offer = *order > 0;
    result.state = result.offer ? UpdateState::Offer : UpdateState::Current;
    return result;
}

UpdateOffer CheckUpdateAnswer(const FetchResult& answer) {
    const QString server = ServiceName(Endpoint::Update);
    if (!answer.ok) return Failure(FailureReason(answer, server));
    if (answer.httpStatus != 200)
        return Failure(Message("%1返回 HTTP %2，不是版本信息").arg(server).arg(answer.httpStatus));
    return CheckForUpdate(BytesToText(answer.body, QStringLiteral("gb2312")).value_or(QString()));
}

UpdateOffer FetchUpdateOffer(const Endpoints& endpoints) {
    return CheckUpdateAnswer(FetchPage(UpdateFileUrl(endpoints)));
}

QString UpdateQuestionText(const QString& version) {
    return Message("最新版本Orvex站长%1，是否更新？").arg(version);
}

QString UpdateQuestionCaption() { return Message("发现最新版本"); }

}  // namespace orvex
