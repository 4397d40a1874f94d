// OpenSSL loads its configuration on first use and leaves an error-state
// block on the thread that did it, freed only for the main thread at exit.
// Loading it here, on the main thread before any test, keeps that block off
// the worker threads, so the address sanitizer's leak check stays clean.
#include <openssl/crypto.h>

namespace {
const int openSslInitialised = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
}  // namespace
