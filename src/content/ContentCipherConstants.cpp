#include "content/ContentCipherConstants.h"

#include <cstdlib>

namespace tideshell::content_cipher {
namespace {

std::string FromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

const std::string& MultiplierText() {
    static const std::string value = FromEnvironment(kMultiplierVariable, kDefaultMultiplierText);
    return value;
}

const std::string& AddendText() {
    static const std::string value = FromEnvironment(kAddendVariable, kDefaultAddendText);
    return value;
}

const std::string& BundleKeyTemplate() {
    static const std::string value = FromEnvironment(kBundleKeyTemplateVariable, kDefaultBundleKeyTemplate);
    return value;
}

}  // namespace tideshell::content_cipher
