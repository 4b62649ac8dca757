#pragma once
// The font library's set-up, started early on a thread of its own: the first text the
// window lays out waits for fontconfig to read its configuration and font caches, which
// can as well happen while the application object and the settings are made.

namespace orvex {

// Starts fontconfig's initialisation in the background (a thread of RunInBackground,
// joined at the shutdown). Does nothing where the program's Qt does not use fontconfig.
// Changes no font: which faces are used is InstallFontSubstitutions' business.
void StartFontWarmUp();

}  // namespace orvex
