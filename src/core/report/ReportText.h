#pragma once
// The text of the result report: the domain, the time, a line per rating of the
// report and per engine, and the closing line, joined by CR LF, no line break after
// the last one.

#include <QDateTime>
#include <QString>

#include "core/base/EngineTable.h"

namespace orvex {

QString BuildReportText(const QString& domain, const SiteMetrics& metrics, const QDateTime& time);

}  // namespace orvex
