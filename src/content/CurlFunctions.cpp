/*
 * Opens libcurl at run time and fills a table of function pointers, so that calls go through the
 * table instead of linked symbols. Resolve looks up one name and LoaderError supplies the reason
 * for a failure. The table is complete only when LoadCurlFunctions returns empty text; after an
 * error some members may be set and others not. Functions are only looked up here:
 * curl_global_init itself is not called.
 */
#include "content/CurlFunctions.h"

#include <dlfcn.h>

namespace tideshell {
namespace {

// The dynamic loader's text for its last failure on this thread.
std::string LoaderError() {
    // Reading the message also clears it, so it is fetched once per failure.
    const char* text = ::dlerror();
    return text ? text : "unknown dynamic loader error";
}

// Function is deduced from the table member, and dlsym knows nothing of types, so the member's
// declaration must match the library's signature. On failure the member is left as it was.
template <class Function>
bool Resolve(void* library, const char* name, Function& function, std::string& error) {
    ::dlerror();
    void* symbol = ::dlsym(library, name);
    if (!symbol) {
        error = LoaderError();
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

std::string LoadCurlFunctions(CurlFunctions& f) {
    // Bound now, so that no call resolves a symbol later. Never unloaded: a
    // library cannot be taken out safely once its dependencies initialised.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    std::string error;
    // The chain stops at the first missing symbol, so error describes that one. When the library
    // did not open, no lookup runs and the dlopen message is still there to be read below.
    const bool resolved =
        library && Resolve(library, "curl_global_init", f.globalInit, error) &&
        Resolve(library, "curl_easy_init", f.easyInit, error) &&
        Resolve(library, "curl_easy_setopt", f.easySetopt, error) &&
        Resolve(library, "curl_easy_getinfo", f.easyGetinfo, error) &&
        Resolve(library, "curl_easy_strerror", f.easyStrerror, error) &&
        Resolve(library, "curl_easy_cleanup", f.easyCleanup, error) &&
        Resolve(library, "curl_slist_append", f.slistAppend, error) &&
        Resolve(library, "curl_slist_free_all", f.slistFreeAll, error) &&
        Resolve(library, "curl_multi_init", f.multiInit, error) &&
        Resolve(library, "curl_multi_setopt", f.multiSetopt, error) &&
        Resolve(library, "curl_multi_add_handle", f.multiAddHandle, error) &&
        Resolve(library, "curl_multi_remove_handle", f.multiRemoveHandle, error) &&
        Resolve(library, "curl_multi_perform", f.multiPerform, error) &&
        Resolve(library, "curl_multi_info_read", f.multiInfoRead, error) &&
        Resolve(library, "curl_multi_poll", f.multiPoll, error) &&
        Resolve(library, "curl_multi_wakeup", f.multiWakeup, error) &&
        Resolve(library, "curl_multi_cleanup", f.multiCleanup, error);
    if (!library) error = LoaderError();
    return resolved ? std::string() : "libcurl could not be loaded: " + error;
}

}  // namespace tideshell
