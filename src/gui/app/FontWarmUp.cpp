#include "gui/app/FontWarmUp.h"

#include <dlfcn.h>

#include <thread>

namespace orvex {

struct FontWarmUp::Running {
    void* library = nullptr;
    std::thread thread;
};

FontWarmUp::FontWarmUp() {
    // Qt's own fontconfig, already loaded with Qt: asked for by name so that the build
    // needs no fontconfig headers.
    void* library = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(library, "FcInit"));
    if (!init) {
        ::dlclose(library);
        return;
    }
    m_running = std::make_unique<Running>();
    m_running->library = library;
    try {
        m_running->thread = std::thread([init] { init(); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt sets fontconfig up itself when it first needs it.
        ::dlclose(library);
        m_running.reset();
    }
}

FontWarmUp::~FontWarmUp() { finish(); }

void FontWarmUp::finish() {
    if (!m_running) return;
    m_running->thread.join();
    ::dlclose(m_running->library);
    m_running.reset();
}

}  // namespace orvex
