// `tidepack inspect` of any file: the first byte picks the kind it is asked
// to read as (found from the bytes, or named with --as), the rest is the file.
#include <cstdint>
#include <ostream>
#include <sstream>

#include "ContentBuilder.h"
#include "ContentInspector.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell::tidepack;
    static constexpr ContentKind kKinds[] = {ContentKind::Detect,   ContentKind::Package,  ContentKind::Scripts,
                                             ContentKind::Bundle,   ContentKind::Manifest, ContentKind::Settings};
    if (size == 0) return 0;
    const tideshell::Bytes file(data + 1, data + size);
    std::ostringstream out;
    try {
        DescribeContent(file, kKinds[data[0] % std::size(kKinds)], out);
    } catch (const ContentError&) {
    }
    return 0;
}
