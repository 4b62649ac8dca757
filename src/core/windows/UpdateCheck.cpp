#include "core/windows/UpdateCheck.h"

#include "core/fetch/Fetch.h"

namespace orvex {

QString OwnVersionText() {
    return QStringLiteral("8.") + QStringLiteral("8");
}

QString UpdateFileUrl(const Endpoints& endpoints) {
    return endpoints.url(Endpoint::Update, QStringLiteral("/tamsel/shenji.txt"));
}

QString DownloadPageUrl(const Endpoints& endpoints) {
    return endpoints.url(Endpoint::Update, QStringLiteral("/tamsel/"));
}

UpdateOffer CheckForUpdate(const QString& updateFileText) {
    UpdateOffer result;
    // Only CR LF ends the first line: a file with bare line feeds is one line, and a
    // blank before the break belongs to the version text.
    const qsizetype end = updateFileText.indexOf(QStringLiteral("\r\n"));
    result.version = end < 0 ? updateFileText : updateFileText.left(end);
    result.offer = !result.version.isEmpty() && result.version != OwnVersionText();
    return result;
}

UpdateOffer FetchUpdateOffer(const Endpoints& endpoints) {
    return CheckForUpdate(FetchGb2312(UpdateFileUrl(endpoints)));
}

QString UpdateQuestionText(const QString& version) {
    return QStringLiteral("最新版本Orvex站长") + version + QStringLiteral("，是否更新？");
}

QString UpdateQuestionCaption() {
    return QStringLiteral("发现最新版本");
}

}  // namespace orvex
