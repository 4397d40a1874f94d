// Templates and scene documents arrive inside downloaded asset bundles:
// parsing must reject anything malformed with a TemplateError, and whatever
// parses must instantiate.
#include <cstdint>
#include <string_view>

#include "engine/EngineTestScope.h"
#include "engine/RectTransform.h"
#include "engine/Scene.h"
#include "engine/Template.h"

namespace {

// Element type of FuzzPart::entries, so a list of records, each holding an object reference, is
// part of what a template can describe.
struct Entry {
    std::string name;
    engine::Ref<engine::GameObject> value;
    static void DescribeRecord(engine::RecordBuilder<Entry>& r) {
        r.Field("name", &Entry::name).Field("value", &Entry::value);
    }
};

// Component whose fields cover different kinds of value: numbers, a flag, text, engine structs,
// references to an object, to another FuzzPart and to an engine component, and a list of records.
struct FuzzPart : engine::Behaviour {
    ENGINE_COMPONENT(FuzzPart, engine::Behaviour)
    float speed = 0;
    int count = 0;
    bool on = false;
    std::string text;
    engine::Vector3 offset;
    engine::Color tint;
    engine::Ref<engine::GameObject> target;
    engine::Ref<FuzzPart> buddy;
    engine::Ref<engine::RectTransform> rect;
    std::vector<Entry> entries;
    static void DescribeType(engine::ComponentTypeBuilder<FuzzPart>& type) {
        type.Field("speed", &FuzzPart::speed)
            .Field("count", &FuzzPart::count)
            .Field("on", &FuzzPart::on)
            .Field("text", &FuzzPart::text)
            .Field("offset", &FuzzPart::offset)
            .Field("tint", &FuzzPart::tint)
            .Field("target", &FuzzPart::target)
            .Field("buddy", &FuzzPart::buddy)
            .Field("rect", &FuzzPart::rect)
            .Field("entries", &FuzzPart::entries);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::EngineTestScope scope;
    // Runs once per process, on the first input and after scope is constructed; the alias lets a
    // document name the component plainly as "FuzzPart".
    static const bool aliased = [] {
        engine::TypeRegistry::AddAlias("FuzzPart", engine::TypeName<FuzzPart>());
        return true;
    }();
    (void)aliased;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const engine::Template> parsed;
    // Only Parse may throw TemplateError. Instantiation below stays outside the try, so an
    // exception from there escapes and ends the run as a failure.
    try {
        parsed = engine::Template::Parse(text, "fuzz.json");
    } catch (const engine::TemplateError&) {
        return 0;
    }
    if (parsed->isScene()) {
        engine::detail::InstantiateScene(*parsed, engine::SceneManager::GetActiveScene().handle());
        // The scope outlives each input, so the roots are destroyed here to keep objects from
        // piling up in the active scene.
        for (auto& root : engine::SceneManager::GetActiveScene().GetRootGameObjects()) engine::DestroyImmediate(root);
    } else {
        auto copy = engine::Instantiate(*parsed);
        // Cloned from the live copy, not from the template, so copying an existing object is
        // exercised too.
        auto second = engine::Instantiate(copy);
        engine::DestroyImmediate(second);
        engine::DestroyImmediate(copy);
    }
    return 0;
}
