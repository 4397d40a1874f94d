#pragma once
// Templates: JSON documents describing a scene-object hierarchy with its
// components and their designer fields; Instantiate makes independent live
// copies. Scene documents use the same format with several roots.
//
// Object:   {"name": "Shop",                      required
//            "active": true, "tag": "Untagged", "layer": 5 or "UI",
//            "transform": {"position": [x, y, z], "rotation": [x, y, z, w]
//                          or "euler": [x, y, z] (degrees), "scale": [x, y, z]},
//            "rect": {"anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//                     "anchoredPosition": [x, y], "sizeDelta": [w, h]},
//                                                  (gives a RectTransform)
//            "components": [{"type": "tideshell::UIWnd", "enabled": true,
//                            "fields": {"speed": 2, "target": {"ref": "Body/Icon"}}}],
//            "children": [object, ...]}
// Template: one object (its root).
// Scene:    {"name": "Lobby", "objects": [object, ...]}
//
// References are paths of child names separated by "/": in a template from
// its root ("" is the root itself), in a scene starting with a root's name.
// A reference to a component type resolves to the first component of that
// type (or a derived one) on the object.
//
// Parsing validates everything that can fail later (document structure,
// unknown component types, unknown fields, wrong field types, dangling
// references) and throws TemplateError naming the file, the object path
// and the JSON location. Templates are immutable after parsing and may be
// shared; main thread only for Instantiate.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

class TemplateError : public std::runtime_error {
public:
    TemplateError(std::string source, std::string objectPath, std::string jsonPointer, std::string problem);
    const std::string& source() const { return source_; }
    const std::string& objectPath() const { return objectPath_; }
    const std::string& jsonPointer() const { return jsonPointer_; }

private:
    std::string source_, objectPath_, jsonPointer_;
};

class Template {
public:
    struct ComponentDescription {
        const ComponentType* type = nullptr;
        bool enabled = true;
        nlohmann::json fields;  // object of field name to value
        std::string pointer;    // JSON location, for messages
    };
    struct Node {
        std::string name;
        bool active = true;
        std::string tag = "Untagged";
        int layer = 0;
        Vector3 position{};
        Quaternion rotation{};
        Vector3 scale{1, 1, 1};
        bool rect = false;
        Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, anchoredPosition{};
        Vector2 sizeDelta{100, 100};
        std::vector<ComponentDescription> components;
        std::vector<Node> children;
        std::string path;     // object path, for messages
        std::string pointer;  // JSON location
    };

    static std::shared_ptr<const Template> Parse(std::string_view text, std::string source);
    static std::shared_ptr<const Template> FromJson(const nlohmann::json& document, std::string source);
    // Reads and parses a file; a missing file is a TemplateError too.
    static std::shared_ptr<const Template> Load(const std::filesystem::path& file);

    const std::string& source() const { return source_; }
    bool isScene() const { return isScene_; }
    // The scene document's "name" (may be empty) or the root's name.
    const std::string& name() const { return name_; }
    const std::vector<Node>& roots() const { return roots_; }
    std::size_t objectCount() const { return objectCount_; }

private:
    std::string source_;
    std::string name_;
    bool isScene_ = false;
    std::vector<Node> roots_;
    std::size_t objectCount_ = 0;
};

// A new copy of the template's root object (its name followed by
// "(Clone)") under parent, placed by the template's local values. Awake and
// OnEnable of the copy run after every object, component, field and
// reference of it is in place, parents first. A scene document is refused
// (std::invalid_argument).
Ref<GameObject> Instantiate(const Template& original, const Ref<Transform>& parent = nullptr);
// The same at a world position and rotation.
Ref<GameObject> Instantiate(const Template& original, Vector3 position, Quaternion rotation,
                            const Ref<Transform>& parent = nullptr);
// A copy of a live object and its hierarchy: names, tags, layers, active
// flags, placement, components with their enabled flags and designer fields;
// references into the copied hierarchy point at the copies, others stay.
// With worldPositionStays the copy keeps the original's world placement.
Ref<GameObject> Instantiate(const Ref<GameObject>& original, const Ref<Transform>& parent = nullptr,
                            bool worldPositionStays = false);
Ref<GameObject> Instantiate(const Ref<GameObject>& original, Vector3 position, Quaternion rotation,
                            const Ref<Transform>& parent = nullptr);

namespace detail {
// Builds the roots of a scene document as roots of sceneHandle.
void InstantiateScene(const Template& scene, int sceneHandle);
}  // namespace detail

}  // namespace engine
