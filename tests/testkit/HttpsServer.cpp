/*
 * Runs nginx for tests as a child process, started through the shell script with its own port,
 * certificates and run folder. Construction checks the served folder, makes the CA once per
 * process, then tries up to three ports until the child has written its pid file and takes
 * connections. The request counters keep no state of their own: they read the access log in the
 * run folder again on each call. Destruction stops the child first and then deletes that folder.
 * The scope class at the end swaps the shell's global download settings and restores them.
 */
#include "testkit/HttpsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/SysDefines.h"

namespace tideshell::testkit {
namespace {

const std::filesystem::path kScript = std::filesystem::path(TIDESHELL_SOURCE_ROOT) / "tools" / "serve-https.sh";
const std::filesystem::path kRigRoot = std::filesystem::path(TIDESHELL_BINARY_ROOT) / "testkit" / "https";

// Runs a command to completion; false when it fails.
bool RunToCompletion(const std::vector<std::string>& args) {
    // The array is ready before fork, so the child only has to make plain system calls. Its
    // pointers refer into args, which must stay alive and unchanged until execv.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only stdout is silenced. The script's stderr still reaches the test output, which helps
        // when certificate generation fails.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends. Without the retry, status would still
    // be 0 and read as a successful exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each name gets its own folder below kRigRoot, so the two CAs do not overwrite each other.
std::filesystem::path GenerateCa(const std::string& name) {
    const auto dir = kRigRoot / name;
    if (!RunToCompletion({"/bin/bash", kScript.string(), "certs", dir.string()})) {
        throw std::runtime_error("could not generate the test certificates in " + dir.string());
    }
    return dir / "ca.pem";
}

// Binding to port 0 makes the kernel choose a port, and getsockname reads it back. The socket must
// be closed again so that nginx can bind the port, so the result is a good guess and not a
// reservation.
std::uint16_t FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

// Connects and hangs up without a TLS handshake, so true means that some process listens on the
// port, not which one.
bool Accepts(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A log that does not exist gives an empty string, so the caller can still build its error
// message.
std::string ReadLog(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// False while the file is missing or empty. A half-written number does not match either: 12 read
// from 1234 is another pid. A match needs nginx to run as the forked process itself, so the script
// has to replace itself with nginx and keep it in the foreground.
bool PidFileNames(const std::filesystem::path& path, pid_t pid) {
    std::ifstream in(path);
    pid_t written = 0;
    return in >> written && written == pid;
}

}  // namespace

std::filesystem::path TrustedCaFile() {
    // The static runs the script once per process, also when several threads call at the same
    // time. If GenerateCa throws, the static stays unset and the next call tries again.
    static const std::filesystem::path file = GenerateCa("tls");
    return file;
}

std::filesystem::path UntrustedCaFile() {
    static const std::filesystem::path file = GenerateCa("tls-other");
    return file;
}

HttpsServer::HttpsServer(std::filesystem::path root, Certificate certificate)
    : HttpsServer(std::move(root), Options{certificate, 0}) {}

HttpsServer::HttpsServer(std::filesystem::path root, Options options) : root_(std::move(root)), options_(options) {
    if (!std::filesystem::is_directory(root_)) throw std::runtime_error("no folder to serve: " + root_.string());
    // Called for its effect: TryStart hands the tls folder to the script, so the certificates must
    // exist by then.
    TrustedCaFile();
    // The pid separates test processes running at the same time, the counter separates servers
    // within one. The second server of process 4242 uses run-4242-1.
    static std::atomic<int> instance{0};
    runDir_ = kRigRoot / ("run-" + std::to_string(getpid()) + "-" + std::to_string(instance++));
    // The free port may be taken between the probe and nginx's bind: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (TryStart()) return;
    }
    throw std::runtime_error("nginx did not start; its log:\n" + ReadLog(runDir_ / "error.log"));
}

bool HttpsServer::TryStart() {
    port_ = FreeLoopbackPort();
    // Removes what a failed attempt left, so an old pid file or log cannot be taken for the new
    // one's. The log quoted when all attempts fail is therefore that of the last attempt.
    std::filesystem::remove_all(runDir_);
    std::filesystem::create_directories(runDir_);
    std::vector<std::string> args{"/bin/bash", kScript.string(), "serve", "--port", std::to_string(port_),
                                  "--tls", (kRigRoot / "tls").string(), "--run", runDir_.string(),
                                  "--access-log", (runDir_ / "access.log").string(),
                                  "--rate", std::to_string(options_.rateLimit),
                                  "--requests-per-connection", std::to_string(options_.requestsPerConnection)};
    if (options_.certificate == Certificate::OtherHost) args.push_back("--other-host");
    args.push_back(root_.string());
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Taken before fork, so the child can tell whether its parent is still the same process.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // nginx must not outlive a test process that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come. The child then
        // has a new parent and ends by itself. Linux ties the signal to the thread that forked, so
        // that thread should outlive the server.
        if (getppid() != parent) _exit(1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child ended early, for instance because the port was taken. This call has also
        // reaped it, so pid_ must no longer name it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        // Ours only once nginx wrote its pid file, after binding: a port that
        // another process took between the probe and the bind accepts too.
        if (PidFileNames(runDir_ / "nginx.pid", pid_) && Accepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still not ready after 15 seconds. The blocking wait makes sure the child is gone before the
    // next attempt clears the run folder. Three such attempts take about 45 seconds.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
}

HttpsServer::~HttpsServer() {
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        // Zero means that the child is still running; once it has ended, this same call reaps it.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    std::filesystem::remove_all(runDir_, ignored);
}

std::string HttpsServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string HttpsServer::Url(std::string_view path) const { return BaseUrl() + std::string(path); }

namespace {

// Calls visit(bytes) for every logged request whose URI ends with suffix.
template <class Visit>
void ForEachRequest(const std::filesystem::path& log, std::string_view suffix, Visit visit) {
    // Each line must be URI, status and byte count, separated by blanks, which the script's log
    // format has to match. Reading stops at the first field that does not parse.
    std::ifstream in(log);
    std::string uri;
    int status = 0;
    std::int64_t bytes = 0;
    while (in >> uri >> status >> bytes) {
        // The suffix is compared as plain text: ui.bundle matches that file in every folder, and
        // an empty suffix matches each request.
        if (std::string_view(uri).ends_with(suffix)) visit(bytes);
    }
}

}  // namespace

std::int64_t HttpsServer::BodyBytesSent(std::string_view pathSuffix) const {
    std::int64_t total = 0;
    ForEachRequest(runDir_ / "access.log", pathSuffix, [&](std::int64_t bytes) { total += bytes; });
    return total;
}

int HttpsServer::Requests(std::string_view pathSuffix) const {
    int count = 0;
    ForEachRequest(runDir_ / "access.log", pathSuffix, [&](std::int64_t) { ++count; });
    return count;
}

bool HttpsServer::WaitForRequests(int count, std::string_view pathSuffix) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The count is the total since the server started, not the number of new requests. More than
    // asked for also ends the wait; after 10 seconds it gives up.
    while (Requests(pathSuffix) < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

ScopedResourceServer::ScopedResourceServer(const HttpsServer& server)
    : ScopedResourceServer(server.BaseUrl(), TrustedCaFile()) {}

ScopedResourceServer::ScopedResourceServer(std::string baseUrl, std::filesystem::path caFile)
    : previousUrl_(SysDefines::ResourceBaseUrl()), previousCaFile_(SysDefines::CaFile()) {
    // The old values were saved in the initializer list, before this overwrites them. The settings
    // are global, so nested scopes must end in reverse order.
    SysDefines::SetResourceBaseUrl(baseUrl);
    SysDefines::SetCaFile(caFile.string());
}

ScopedResourceServer::~ScopedResourceServer() {
    SysDefines::SetResourceBaseUrl(previousUrl_);
    SysDefines::SetCaFile(previousCaFile_);
}

}  // namespace tideshell::testkit
