#pragma once
// The [blocked] section of probes.ini in the data directory: verification-page texts
// per endpoint that a user adds to the built-in ones. Each key is an endpoint's key
// of [hosts] in endpoints.ini; its value is one or more texts separated by "|". A
// text in double quotes is taken exactly as written between them, otherwise blanks at
// both ends are dropped; empty texts and unknown keys are ignored.
//
// Only this section is read here; a missing or unreadable file adds nothing.

#include "core/probes/VerificationSignatures.h"

#include <QString>

namespace orvex {

// The texts of the [blocked] section of a probes.ini text (UTF-8 or GBK already decoded).
SignatureTable ParseBlockedSection(const QString& text);

// dataDir + "/probes.ini" read (UTF-8 when its bytes are valid UTF-8, else GBK) and
// parsed; empty lists when there is no such file or it cannot be read.
SignatureTable ReadBlockedSignatures(const QString& dataDir);

// ReadBlockedSignatures(dataDir) installed as the process's extra signatures. At start.
void LoadBlockedSignatures(const QString& dataDir);

}  // namespace orvex
