#pragma once
// The texts that mark an engine's verification page (a captcha or "unusual traffic"
// page instead of results): a page, or the address a request was redirected to,
// holding one of its endpoint's texts is "blocked", not "no figure".
//
// The built-in texts are data (one table in the .cpp); probes.ini adds its own
// ([blocked], see ProbesIni.h). Thread-safe.

#include <QString>
#include <QStringList>
#include <array>

#include "core/base/Endpoints.h"

namespace orvex {

using SignatureTable = std::array<QStringList, kEndpointCount>;  // by Endpoint

// The built-in texts: Baidu's security check, Google's unusual-traffic page, Sogou's
// anti-spider page. Endpoints without a known page have none.
const SignatureTable& BuiltInSignatures();

// The texts added from probes.ini, kept for the whole process (set at start).
void SetExtraSignatures(const SignatureTable& extra);
SignatureTable ExtraSignatures();

// Built-in texts and the extra ones, per endpoint: what the probes look for.
SignatureTable ActiveSignatures();

}  // namespace orvex
