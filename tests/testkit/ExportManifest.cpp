/*
 * Reads the export manifests of a source tree into one Manifest for other checks to use. Each line
 * is stripped of its comment, split into words and stored as a member or a left-out entry. Faults
 * in the format do not stop the reading but are gathered as problems with file and line number.
 */
#include "testkit/ExportManifest.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace tideshell::testkit {

Manifest ReadExportManifests(const std::filesystem::path& sourceRoot) {
    Manifest manifest;
    std::vector<std::filesystem::path> files;
    for (const auto& folder : std::filesystem::directory_iterator(sourceRoot / "src")) {
        auto file = folder.path() / "lua-exports.txt";
        if (std::filesystem::exists(file)) files.push_back(file);
    }
    // Directory order is unspecified; sorting keeps results the same from one machine to another.
    std::sort(files.begin(), files.end());
    // Shared by all files, so a member listed in two folders is caught; previous starts afresh in
    // each file.
    std::set<std::string> seen;
    for (const auto& path : files) {
        std::string name = std::filesystem::relative(path, sourceRoot).string();
        std::ifstream in(path);
        std::string text, previous;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::string content = text.substr(0, text.find('#'));
            // On a blank line nothing is found, npos + 1 wraps to 0 and the whole text is erased.
            content.erase(content.find_last_not_of(" \t\r") + 1);
            std::istringstream words(content);
            ManifestLine line{name, number, text, {}, {}, false, {}};
            std::string side, extra;
            if (!(words >> line.className)) continue;
            std::string where = name + ":" + std::to_string(number) + ": '" + text + "'";
            if (line.className == "left-out") {
                LeftOut leftOut{name, number, {}};
                for (std::string word; words >> word;) leftOut.names.push_back(word);
                if (leftOut.names.empty()) manifest.problems.push_back(where + " names nothing");
                manifest.leftOut.push_back(std::move(leftOut));
                continue;
            }
            words >> line.member >> side >> line.kind;
            static const std::set<std::string> kinds{"function", "property", "readonly", "event", "constant"};
            // Missing words leave side or kind empty and fail here, as does a fifth word.
            if ((side != "static" && side != "instance") || !kinds.contains(line.kind) || (words >> extra)) {
                manifest.problems.push_back(where + " is not '<class> <member> <static|instance> <kind>'");
                continue;
            }
            line.isStatic = side == "static";
            std::string key = line.className + " " + line.member + " " + side;
            // Duplicates and misplaced lines are reported yet still stored.
            if (!seen.insert(key).second) manifest.problems.push_back(where + " lists " + key + " a second time");
            if (!previous.empty() && content < previous) manifest.problems.push_back(where + " is out of order");
            previous = content;
            manifest.lines.push_back(std::move(line));
        }
    }
    return manifest;
}

}  // namespace tideshell::testkit
