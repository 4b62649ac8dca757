#include "core/probes/VerificationSignatures.h"

#include <QMutex>

namespace orvex {
namespace {

struct BuiltInSignature {
    Endpoint endpoint;
    const char* text;  // UTF-8
};

// What each verification page says of itself, in the page or in its address. Texts
// that a result page never prints: a page title, a path of the check's own service,
// the sentence that tells the visitor why they were stopped.
constexpr BuiltInSignature kBuiltIn[] = {
    // Baidu's security check ("百度安全验证"), served from its passport host.
    {Endpoint::Baidu, "<title>百度安全验证</title>"},
    {Endpoint::Baidu, "wappass.baidu.com/static/captcha"},
    {Endpoint::Baidu, "请完成下方验证后继续操作"},
    // Google's unusual-traffic page, under /sorry/ in either language.
    {Endpoint::Google, "/sorry/index?continue="},
    {Endpoint::Google, "Our systems have detected unusual traffic from your computer network"},
    {Endpoint::Google, "我们的系统检测到您的计算机网络中存在异常流量"},
    // Sogou's anti-spider pages (web search and its WeChat search), at an address
    // under /antispider/.
    {Endpoint::Sogou, "sogou.com/antispider"},
    {Endpoint::Sogou, "用户您好，我们的系统检测到您网络中存在异常访问请求"},
    {Endpoint::Sogou, "您的访问过于频繁，为确认本次访问为正常用户行为，需要您协助验证"},
};

SignatureTable BuildBuiltIn() {
    SignatureTable table;
    for (const BuiltInSignature& s : kBuiltIn)
        table[std::size_t(s.endpoint)].append(QString::fromUtf8(s.text));
    return table;
}

QMutex g_mutex;
SignatureTable g_extra;

}  // namespace

const SignatureTable& BuiltInSignatures() {
    static const SignatureTable table = BuildBuiltIn();
    return table;
}

void SetExtraSignatures(const SignatureTable& extra) {
    QMutexLocker lock(&g_mutex);
    g_extra = extra;
}

SignatureTable ExtraSignatures() {
    QMutexLocker lock(&g_mutex);
    return g_extra;
}

SignatureTable ActiveSignatures() {
    SignatureTable table = BuiltInSignatures();
    const SignatureTable extra = ExtraSignatures();
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        for (const QString& s : extra[i])
            if (!s.isEmpty() && !table[i].contains(s)) table[i].append(s);
    return table;
}

}  // namespace orvex
