#pragma once
// The font library's set-up, started early on a thread of its own: the first text the
// window lays out would otherwise wait for fontconfig to read its configuration (some
// dozens of XML files) and its font caches, which can as well happen while the
// application object and the settings are made.

#include <memory>

namespace orvex {

// Runs fontconfig's initialisation on a thread from construction; finish() (or the
// destructor) waits for it. fontconfig keeps one configuration per process but does not
// wait for a set-up under way on another thread: whoever asks before it is done reads
// the whole configuration a second time. So the window thread calls finish() before
// it lays out its first text, and from then on Qt finds the configuration made.
// Does nothing where the program's Qt does not use fontconfig; changes no font (which
// faces are used is InstallFontSubstitutions' business).
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits until fontconfig has its configuration; at once when it has or when there
    // was nothing to do. Safe to call more than once.
    void finish();

private:
    struct Running;
    std::unique_ptr<Running> m_running;
};

}  // namespace orvex
