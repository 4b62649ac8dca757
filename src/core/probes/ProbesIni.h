#pragma once
// probes.ini in the data directory: the user's amendments to the probe table, so that a
// slot can follow an engine that changed its page without a new release. Optional,
// never written by the program; UTF-8, or GBK when the bytes are not valid UTF-8.
//
//   [bing_indexed]            one section per overview slot, named by its key
//   start = 结果(约           endpoint, path, start, end, fallback_start, fallback_end:
//   end = 条                  each replaces the built-in value of that slot's row
//   retired = true            true: the slot sends no request; false brings a retired
//                             one back ([pagerank] takes this key alone)
//
//   pattern = 结果约{n}条      repeated: count patterns tried in order before the
//   pattern = {n} results     markers; any replaces the built-in ones, "pattern =" alone
//                             removes them (CountPattern.h)
//
//   [blocked]                 verification-page texts per endpoint ([hosts] key),
//   bing = 请输入验证码 | x    separated by "|", added to the built-in signatures
//
// A value in double quotes is taken exactly as written between them (a marker may begin
// or end with blanks); otherwise blanks at both ends are dropped. Section names, keys
// and endpoint names are read in any case. Lines starting with ";" or "#" are comments.
// An empty fallback_start removes the row's fallback.
//
// Every problem is reported with the file name and the line number: a line that cannot
// be read, an unknown slot or key, an unknown endpoint, an empty start, a path that does
// not begin with "/" (it would run into the host's name). A slot whose section has a
// problem keeps its built-in row whole; the other sections still apply.
//
// Only a regular file is read: a FIFO or a directory in its place is reported at once
// and nothing of it is used.

#include <QString>
#include <QStringList>

#include "core/probes/ProbeTable.h"
#include "core/probes/VerificationSignatures.h"

namespace orvex {

struct ProbesIni {
    ProbeRows rows = OverviewProbeTable();         // the built-in rows with the accepted sections
    RetiredSlots retired = BuiltInRetiredSlots();  // with the accepted retired keys
    SignatureTable blocked;                        // the [blocked] texts, by endpoint
    QStringList problems;                          // "FILE:LINE: what", in the order of the file
};

// dataDir + "/probes.ini".
QString ProbesIniPath(const QString& dataDir);

// The amendments of a probes.ini text already decoded; fileName names the file in the
// problems. undecodable: the text came from GBK bytes that were not all valid, so a
// line holding U+FFFD is one that cannot be read.
ProbesIni ParseProbesIni(const QString& text, const QString& fileName, bool undecodable = false);

// The probes.ini of dataDir read and parsed. No file: the built-in table, no problem.
ProbesIni ReadProbesIni(const QString& dataDir);

// ReadProbesIni(dataDir) installed for the process: its rows as the active probe table,
// its retired slots, its [blocked] texts as the extra signatures. Returns the problems for the
// caller to show (stderr for orvex-cli, one message in the window). At start.
QStringList LoadProbesIni(const QString& dataDir);

}  // namespace orvex
