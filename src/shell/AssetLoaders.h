#pragma once
// Points the shell's asset users at the application's own sources: window
// templates come from the asset bundles, else from the built-in resources
// (the message box, hint and waiting windows ship there); localised sprites
// come from the bundles, sounds by
// path from the built-in resources and sounds by asset name from the
// bundles. The application installs these once at start-up; tests inject
// their own loaders instead. Main thread only; installing again is harmless.
namespace tideshell {

void InstallAssetLoaders();

}  // namespace tideshell
