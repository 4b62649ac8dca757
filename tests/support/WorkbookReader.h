#pragma once
// Reads an .xlsx file back with /usr/bin/python3 and openpyxl, for tests of the export:
// the workbook's title, its column formats and every cell of the first sheet up to K
// and the last row, as JSON.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <optional>

namespace orvex::test {

inline bool OpenpyxlAvailable() {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// {"title", "sheets", "max_row", "max_column",
//  "columns": [{"min", "max", "width", "h", "v"}],
//  "cells": {"A1": {"value", "type", "h", "v", "color"}}}
inline std::optional<QJsonObject> ReadWorkbook(const QString& path) {
    static const char* script = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def colour(c):
    try:
        rgb = c.font.color.rgb if c.font and c.font.color is not None else None
        return rgb if isinstance(rgb, str) else None
    except Exception:
        return None
out = {"title": wb.properties.title, "sheets": len(wb.worksheets),
       "max_row": ws.max_row, "max_column": ws.max_column, "columns": [], "cells": {}}
for key, d in sorted(ws.column_dimensions.items(), key=lambda kv: kv[1].min or 0):
    out["columns"].append({"min": d.min, "max": d.max, "width": d.width,
                           "h": d.alignment.horizontal, "v": d.alignment.vertical})
for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=11):
    for c in row:
        out["cells"][c.coordinate] = {"value": c.value, "type": c.data_type,
                                      "h": c.alignment.horizontal, "v": c.alignment.vertical,
                                      "color": colour(c)}
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace orvex::test
