#include "gui/app/FontWarmUp.h"

#include "core/base/BackgroundThreads.h"

#include <dlfcn.h>

namespace orvex {

void StartFontWarmUp() {
    // Qt's own fontconfig, already loaded with Qt: asked for by name so that the build
    // needs no fontconfig headers. fontconfig is thread-safe; whichever of the two
    // threads gets there first loads the configuration, the other one uses it.
    void* library = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(library, "FcInit"));
    if (!init) {
        ::dlclose(library);
        return;
    }
    RunInBackground([library, init] {
        init();
        ::dlclose(library);
    });
}

}  // namespace orvex
