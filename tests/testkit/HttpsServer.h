#pragma once
// The HTTPS resource server of tests: real nginx on an ephemeral loopback
// port serving a folder over TLS (HTTP/2 on), with a certificate for
// 127.0.0.1 and localhost from a test CA generated once per build tree
// (tools/serve-https.sh does the work; the demo uses the same script).
// Besides the folder's files it answers /status/204, /status/304 and
// /status/500 with those statuses.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tideshell::testkit {

// The CA that signed the rig's server certificate.
std::filesystem::path TrustedCaFile();
// A second CA that signed nothing the rig serves: a client trusting only
// this one must refuse the rig's servers.
std::filesystem::path UntrustedCaFile();

class HttpsServer {
public:
    enum class Certificate {
        Loopback,   // for 127.0.0.1 and localhost: clients trusting TrustedCaFile accept it
        OtherHost,  // same CA, another host name only: clients must refuse it
    };

    struct Options {
        Certificate certificate = Certificate::Loopback;
        // At most this many bytes per second for each response (0: no limit):
        // a slow line, so that a download can be caught half-way.
        std::size_t rateLimit = 0;
        // Requests nginx serves on one connection before it ends it.
        int requestsPerConnection = 1000;
    };

    // Starts nginx serving root (which must exist) and waits until it accepts
    // connections; throws std::runtime_error with nginx's log when it cannot.
    explicit HttpsServer(std::filesystem::path root, Certificate certificate = Certificate::Loopback);
    HttpsServer(std::filesystem::path root, Options options);
    // Stops nginx (SIGTERM, then SIGKILL after a bounded wait).
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::filesystem::path& root() const { return root_; }
    // "https://127.0.0.1:PORT"
    std::string BaseUrl() const;
    // BaseUrl + path (path starts with "/").
    std::string Url(std::string_view path) const;
    // Body bytes the server has sent so far for requests whose path ends with
    // pathSuffix (all requests when empty), from its access log; a request
    // counts once it ended, also when the client went away half-way.
    std::int64_t BodyBytesSent(std::string_view pathSuffix = {}) const;
    // Requests logged so far whose path ends with pathSuffix.
    int Requests(std::string_view pathSuffix = {}) const;
    // Waits until that many such requests are logged: nginx logs a request
    // when it has finished it, which may be after the client saw its end.
    bool WaitForRequests(int count, std::string_view pathSuffix = {}) const;

private:
    bool TryStart();

    std::filesystem::path root_;
    Options options_;
    std::filesystem::path runDir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// Points the shell's downloads at a server (base URL and CA file) for the
// scope and puts the previous settings back afterwards.
class ScopedResourceServer {
public:
    explicit ScopedResourceServer(const HttpsServer& server);
    ScopedResourceServer(std::string baseUrl, std::filesystem::path caFile);
    ~ScopedResourceServer();
    ScopedResourceServer(const ScopedResourceServer&) = delete;
    ScopedResourceServer& operator=(const ScopedResourceServer&) = delete;

private:
    std::string previousUrl_;
    std::string previousCaFile_;
};

}  // namespace tideshell::testkit
