#pragma once
// The constants of the content cipher, shared by the shell (which deciphers)
// and tidepack (which enciphers). Changing any of them makes every published
// script package and bundle unreadable, so they change only together with a
// full re-publish of the content.
namespace tideshell::content_cipher {

// Unsigned 16-bit multiplier and addend of the cipher state, as decimal text.
inline constexpr const char* kMultiplierText = "40503";
inline constexpr const char* kAddendText = "13849";
// Bundle key template; {0} and {1} both become the payload length in decimal.
inline constexpr const char* kBundleKeyTemplate = "tideshell/bundle:{0}/payload:{1}";

}  // namespace tideshell::content_cipher
