// The probes.ini reader on arbitrary texts: the table keeps its shape (every slot in its
// group and place), a row the file did not amend is the built-in row whole, an amended
// row has a start marker and a path after the host, every problem names the file and a
// line of it, the [blocked] texts are neither empty nor repeated, and a file saved with
// CR LF line ends reads exactly as the same file with LF.
//
// Input: text \0 flags. The first byte of flags, odd: the text came from GBK bytes that
// were not all valid.

#include <QRegularExpression>

#include "FuzzInput.h"
#include "core/probes/ProbesIni.h"

namespace {

using orvex::fuzz::Check;

const QString kFile = QStringLiteral("probes.ini");

bool SameResult(const orvex::ProbesIni& a, const orvex::ProbesIni& b) {
    return a.rows == b.rows && a.retired == b.retired && a.blocked == b.blocked &&
           a.problems == b.problems;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString text = in.text(0);
    const bool undecodable = (in.number(1) & 1) != 0;

    const orvex::ProbesIni ini = orvex::ParseProbesIni(text, kFile, undecodable);
    const orvex::ProbeRows& builtIn = orvex::OverviewProbeTable();
    for (std::size_t k = 0; k < orvex::kProbeRowCount; ++k) {
        const orvex::ProbeRow& row = ini.rows[k];
        Check(row.group == builtIn[k].group && row.order == builtIn[k].order &&
                  row.slot == builtIn[k].slot,
              "a row left its slot, group or place", {text});
        if (row.source == orvex::ProbeSource::BuiltIn) {
            Check(row == builtIn[k], "a row the file did not amend differs from the built-in one",
                  {text});
            continue;
        }
        Check(!row.start.isEmpty(), "an amended row has no start marker", {text});
        Check(row.path.startsWith(u'/'), "an amended row's path does not follow the host",
              {text, row.path});
    }

    // A slot is retired as built in unless the file names its section.
    const orvex::RetiredSlots builtInRetired = orvex::BuiltInRetiredSlots();
    for (std::size_t k = 0; k < orvex::kSlotCount; ++k)
        if (ini.retired[k] != builtInRetired[k])
            Check(text.contains(orvex::SlotKey(orvex::Slot(k)), Qt::CaseInsensitive),
                  "a slot's retired changed without its section", {text});

    const qsizetype lines = text.count(u'\n') + 1;
    static const QRegularExpression kWhere(QStringLiteral("^probes\\.ini:([0-9]+): "));
    for (const QString& problem : ini.problems) {
        const QRegularExpressionMatch where = kWhere.match(problem);
        Check(where.hasMatch(), "a problem does not name the file and a line", {text, problem});
        const qsizetype line = where.captured(1).toLongLong();
        Check(line >= 1 && line <= lines, "a problem names a line the file does not have",
              {text, problem});
    }

    for (const QStringList& texts : ini.blocked) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            Check(!texts[i].isEmpty(), "an empty [blocked] text", {text});
            Check(texts.indexOf(texts[i]) == i, "a [blocked] text twice", {text, texts[i]});
        }
    }

    if (!text.contains(u'\r')) {
        QString crlf = text;
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        Check(SameResult(orvex::ParseProbesIni(crlf, kFile, undecodable), ini),
              "the same file with CR LF line ends reads otherwise", {text});
    }
    return 0;
}
