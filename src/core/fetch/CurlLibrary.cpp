// The libcurl functions the fetcher calls, loaded with libcurl at the first of them
// (LazyLibrary.h): the window's start does not wait for libcurl and the TLS, Kerberos
// and LDAP libraries it brings.

#include "core/base/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

orvex::LazyLibrary curl("libcurl.so.4");

}  // namespace

LAZY_FORWARD(curl, CURLcode, curl_global_init, (long flags), (flags))
LAZY_FORWARD(curl, CURL*, curl_easy_init, (void), ())
LAZY_FORWARD(curl, void, curl_easy_cleanup, (CURL * handle), (handle))
LAZY_FORWARD(curl, void, curl_easy_reset, (CURL * handle), (handle))
LAZY_FORWARD(curl, struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data))
LAZY_FORWARD(curl, void, curl_slist_free_all, (struct curl_slist * list), (list))
LAZY_FORWARD(curl, CURLSH*, curl_share_init, (void), ())
LAZY_FORWARD(curl, CURLSHcode, curl_share_cleanup, (CURLSH * share), (share))
LAZY_FORWARD(curl, CURLM*, curl_multi_init, (void), ())
LAZY_FORWARD(curl, CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))
LAZY_FORWARD(curl, CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* easy), (multi, easy))
LAZY_FORWARD(curl, CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* easy), (multi, easy))
LAZY_FORWARD(curl, CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running))
LAZY_FORWARD(curl, CURLMcode, curl_multi_poll,
             (CURLM * multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* numfds),
             (multi, extra, count, timeoutMs, numfds))
LAZY_FORWARD(curl, CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi))
LAZY_FORWARD(curl, CURLMsg*, curl_multi_info_read, (CURLM * multi, int* queued), (multi, queued))

// The three functions with a variable argument take exactly one, whose type their
// option tells, as libcurl itself reads it. Their last named parameter is an enum, as
// libcurl declares them; an int-sized one, which va_start takes as it is.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    static const auto real = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(curl.function("curl_easy_setopt"));
    va_list arg;
    va_start(arg, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(handle, option, va_arg(arg, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) {
        result = real(handle, option, va_arg(arg, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        result = real(handle, option, va_arg(arg, Function));
    } else {
        result = real(handle, option, va_arg(arg, curl_off_t));
    }
    va_end(arg);
    return result;
}

extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    static const auto real = reinterpret_cast<CURLcode (*)(CURL*, CURLINFO, ...)>(curl.function("curl_easy_getinfo"));
    va_list arg;
    va_start(arg, info);
    void* out = va_arg(arg, void*);   // every kind of information is written through a pointer
    va_end(arg);
    return real(handle, info, out);
}

extern "C" CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    static const auto real =
        reinterpret_cast<CURLSHcode (*)(CURLSH*, CURLSHoption, ...)>(curl.function("curl_share_setopt"));
    va_list arg;
    va_start(arg, option);
    CURLSHcode result;
    switch (option) {
        case CURLSHOPT_SHARE:
        case CURLSHOPT_UNSHARE: result = real(share, option, va_arg(arg, int)); break;
        case CURLSHOPT_LOCKFUNC: result = real(share, option, va_arg(arg, curl_lock_function)); break;
        case CURLSHOPT_UNLOCKFUNC: result = real(share, option, va_arg(arg, curl_unlock_function)); break;
        default: result = real(share, option, va_arg(arg, void*)); break;
    }
    va_end(arg);
    return result;
}

LAZY_FORWARD(curl, CURLcode, curl_easy_perform, (CURL * handle), (handle))
LAZY_FORWARD(curl, const char*, curl_easy_strerror, (CURLcode code), (code))
