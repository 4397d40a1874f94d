/*
 * Takes each cipher setting from the environment or its default and keeps it in a function-local
 * static, so a variable changed after the first call has no effect. CheckSettings reads the same
 * cached texts that other callers get, which makes its verdict hold for the rest of the process.
 */
#include "content/ContentCipherConstants.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace tideshell::content_cipher {
namespace {

std::string FromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A variable set to empty text counts as unset.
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

std::optional<std::uint32_t> ParseSixteenBit(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing into 32 bits lets 65536 be read and then refused by the range test. Signs, spaces
    // and trailing characters fail too, while "007" gives 7.
    if (text.empty() || error != std::errc{} || stop != end || value > 0xFFFF) return std::nullopt;
    return value;
}

void CheckSettings() {
    const auto number = [](const char* variable, const std::string& text) {
        if (!ParseSixteenBit(text)) {
            throw std::invalid_argument(std::string(variable) + " must be an unsigned 16-bit decimal number: '" + text +
                                        "'");
        }
    };
    number(kMultiplierVariable, MultiplierText());
    number(kAddendVariable, AddendText());
    // Only the presence of both placeholders is tested; their order and number are free.
    const std::string& keyTemplate = BundleKeyTemplate();
    if (keyTemplate.find("{0}") == std::string::npos || keyTemplate.find("{1}") == std::string::npos) {
        throw std::invalid_argument(std::string(kBundleKeyTemplateVariable) + " must hold both {0} and {1}: '" +
                                    keyTemplate + "'");
    }
}

}  // namespace tideshell::content_cipher
