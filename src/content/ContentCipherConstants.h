#pragma once
// The settings of the content cipher, shared by the shell (which deciphers)
// and tidepack (which enciphers). They are settings rather than compiled-in
// keys: a deployment sets its own through the environment, and both sides
// read the same variables. Changing any of them makes every published script
// package and bundle unreadable, so they change only together with a full
// re-publish of the content.
#include <cstdint>
#include <optional>
#include <string>

namespace tideshell::content_cipher {

// The environment variables and their defaults (the values published
// content uses unless a deployment sets its own).
inline constexpr const char* kMultiplierVariable = "TIDESHELL_CONTENT_CIPHER_MULTIPLIER";
inline constexpr const char* kAddendVariable = "TIDESHELL_CONTENT_CIPHER_ADDEND";
inline constexpr const char* kBundleKeyTemplateVariable = "TIDESHELL_BUNDLE_KEY_TEMPLATE";
inline constexpr const char* kDefaultMultiplierText = "40503";
inline constexpr const char* kDefaultAddendText = "13849";
inline constexpr const char* kDefaultBundleKeyTemplate = "tideshell/bundle:{0}/payload:{1}";

// The values in force, read once per process. Unsigned 16-bit multiplier and
// addend of the cipher state as decimal text; the bundle key template, whose
// {0} and {1} both become the payload length in decimal.
const std::string& MultiplierText();
const std::string& AddendText();
const std::string& BundleKeyTemplate();

// The value of decimal text of an unsigned 16-bit number, or nothing.
std::optional<std::uint32_t> ParseSixteenBit(const std::string& text);

// Checks the values in force, so that a bad setting stops a program at
// start-up rather than after a download it cannot decipher. Throws
// std::invalid_argument naming the variable and its value.
void CheckSettings();

}  // namespace tideshell::content_cipher
