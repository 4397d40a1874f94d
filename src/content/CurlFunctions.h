#pragma once
// libcurl, loaded at run time with dlopen("libcurl.so.4") instead of being
// linked: the dynamic loader takes about 10 ms to map and relocate its
// closure of some 30 libraries (TLS, HTTP/2, Kerberos, LDAP, ...), which a
// linked libcurl would add to every process start before main. The
// downloader's I/O thread loads it (content/Downloader.h).
#include <curl/curl.h>

#include <string>

namespace tideshell {

// Exactly the functions the downloader calls, typed from <curl/curl.h>.
struct CurlFunctions {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_setopt) multiSetopt = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
};

// Loads libcurl (it stays loaded for the life of the process) and fills in
// every function. Empty on success, else "libcurl could not be loaded: "
// and the dynamic loader's reason; functions are then not all set. While
// it runs, no other thread of the process can start a thread: the dynamic
// loader holds its TLS lock throughout.
std::string LoadCurlFunctions(CurlFunctions& functions);

}  // namespace tideshell
