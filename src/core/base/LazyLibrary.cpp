#include "core/base/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace orvex {
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void* LazyLibrary::function(const char* name) {
    std::call_once(m_once, [this] {
        // Local: the program's own definitions of the library's functions stay the
        // ones the program calls.
        m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) fail(::dlerror());
    });
    void* address = ::dlsym(m_handle, name);
    if (!address) fail(::dlerror());
    return address;
}

}  // namespace orvex
