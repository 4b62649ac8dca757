#pragma once
// Reads the trend sheet of an export workbook back with /usr/bin/python3 and openpyxl:
// the sheet names, every cell of the sheet (dates as yyyy-mm-dd) and its charts, each
// with its kind, title, value-axis orientation, place and series, as JSON.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <optional>

namespace orvex::test {

// {"sheets": [names], "rows": [[cells]], "date_format": "yyyy-m-d",
//  "charts": [{"kind", "title", "orientation", "row", "column", "blanks",
//              "series": [{"name", "values", "categories", "colour"}]}]}
inline std::optional<QJsonObject> ReadTrendSheet(const QString& path, const QString& sheet) {
    static const char* script = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "rows": [], "date_format": None, "charts": []}
if sys.argv[2] in wb.sheetnames:
    ws = wb[sys.argv[2]]
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
        out["rows"].append([c.value.strftime("%Y-%m-%d") if hasattr(c.value, "strftime") else c.value
                            for c in row])
    if ws.max_row >= 2:
        out["date_format"] = ws["A2"].number_format
    for ch in ws._charts:
        title = "".join(r.t for p in ch.title.tx.rich.p for r in (p.r or [])) if ch.title else None
        series = []
        for s in ch.series:
            fill = s.graphicalProperties.line.solidFill if s.graphicalProperties and s.graphicalProperties.line else None
            series.append({"name": s.tx.strRef.f, "values": s.val.numRef.f,
                           "categories": (s.cat.numRef or s.cat.strRef).f,
                           "colour": fill.srgbClr if fill is not None else None})
        out["charts"].append({"kind": ch.tagname, "title": title, "orientation": ch.y_axis.scaling.orientation,
                              "row": ch.anchor._from.row, "column": ch.anchor._from.col,
                              "blanks": ch.display_blanks, "series": series})
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path, sheet});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace orvex::test
