#pragma once
// A shared library loaded when one of its functions is first called, not when the
// program starts. libcurl (with its TLS, Kerberos and LDAP libraries) and
// libxlsxwriter cost every start of the window about ten milliseconds of loading
// before main(), though the window needs neither before its first fetch or export. The
// programs therefore do not link them: a file per library defines the functions the
// program calls, each of which looks its real one up here on its first call
// (LAZY_FORWARD) and calls it.
//
// A library or function that cannot be found ends the program with a message naming
// it, as the dynamic loader would have at the start.
//
// Thread-safe: the first calls may come from several threads at once.

#include <mutex>

namespace orvex {

class LazyLibrary {
public:
    // soname: the file name the dynamic loader looks for ("libcurl.so.4").
    explicit constexpr LazyLibrary(const char* soname) : m_soname(soname) {}
    // The address of the library's function name; never null.
    void* function(const char* name);

private:
    const char* m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
};

}  // namespace orvex

// Defines the C function name of the given return type and parameter list as a call of
// the library's own. params and args are parenthesized lists: (CURL* h), (h).
#define LAZY_FORWARD(library, ret, name, params, args)                                 \
    extern "C" ret name params {                                                       \
        static const auto real = reinterpret_cast<ret(*) params>((library).function(#name)); \
        return real args;                                                              \
    }
