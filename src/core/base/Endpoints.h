#pragma once
// The endpoint settings: hosts of every service the system asks, the product's home
// page, the fetch time limit, the overall time limit of an overview query and the
// User-Agent of every request. Read from endpoints.ini in the data directory (never
// written); a missing file, section or key means the built-in default.

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"

#include <QString>
#include <array>
#include <optional>

namespace orvex {

struct Endpoints {
    std::array<QString, kEndpointCount> hosts;  // host or host:port, by Endpoint
    QString homepage;                           // full http:// or https:// address
    int timeoutMs = 20000;
    int queryDeadlineMs = 60000;                // [fetch] query_deadline_ms
    QString userAgent;                          // [fetch] user_agent; "": the built-in one

    // Built-in defaults.
    static Endpoints Defaults();
    // Defaults overlaid with dataDir + "/endpoints.ini"; a missing file means the
    // defaults. When the file exists but cannot be read, or is not a regular file (a
    // FIFO, a device, a directory: found at once, never waited on), the defaults are
    // returned and, when problem is given, *problem names the file and the reason.
    static Endpoints Load(const QString& dataDir, std::optional<FileError>* problem = nullptr);

    const QString& host(Endpoint e) const { return hosts[std::size_t(e)]; }
    // "http://" + host(e) + pathAndQuery (FetchPage percent-encodes what a request
    // line cannot carry).
    QString url(Endpoint e, const QString& pathAndQuery) const;
};

QString EndpointsPath(const QString& dataDir);   // dataDir + "/endpoints.ini"

}  // namespace orvex
