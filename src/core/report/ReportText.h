#pragma once
// The text of the result report: thirteen lines joined by CR LF, no line break after
// the last one.

#include "core/base/Slots.h"

#include <QDateTime>
#include <QString>

namespace orvex {

QString BuildReportText(const QString& domain, const SiteMetrics& metrics, const QDateTime& time);

}  // namespace orvex
