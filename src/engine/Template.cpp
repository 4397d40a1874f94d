/*
 * Turns JSON documents into checked Template trees and builds live objects from them. Parse and
 * Load end in FromJson, where Parser builds the nodes and rejects a wrong structure; only then
 * does CheckFields test the component fields, since a reference may name any node of the document.
 * Instantiate and InstantiateScene hand the finished tree to a Builder, which makes the objects
 * first and adds components and fields afterwards, with the roots switched off until all is wired.
 * Field code reports a FieldError without a place, and the callers here turn it into a
 * TemplateError that names source, object and JSON pointer.
 */
#include "engine/Template.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/Fields.h"
#include "engine/Layers.h"
#include "engine/RectTransform.h"
#include "engine/detail/World.h"

namespace engine {

using nlohmann::json;

namespace {

// Bounds the recursion of ParseNode, and so of CheckFields and Build, which walk the same tree.
// Roots have depth 0, so a node at depth 64 still passes and one at 65 fails.
constexpr int kMaxDepth = 64;

// A full message reads: ui.json: object "Panel/Title" at /children/0/layer: unknown layer "Foo".
// Without an object path the middle part is just: at /objects.
std::string Describe(const std::string& source, const std::string& objectPath, const std::string& pointer,
                     const std::string& problem) {
    // Appended piecewise: g++ 12 at -O3 warns falsely on "literal" + string.
    std::string text = source;
    text.append(": ");
    if (!objectPath.empty()) text.append("object \"").append(objectPath).append("\"");
    if (!pointer.empty()) text.append(objectPath.empty() ? "" : " ").append("at ").append(pointer);
    text.append(": ").append(problem);
    return text;
}

struct Parser {
    std::string source;
    std::size_t count = 0;

    [[noreturn]] void Fail(const std::string& path, const std::string& pointer, const std::string& problem) const {
        throw TemplateError(source, path, pointer, problem);
    }

    // Decodes a plain member with the same codecs that component fields use. The local reader
    // refuses references, which have no meaning here, and a FieldError gains the object path and
    // pointer that it lacks.
    template <class T>
    void ReadValue(const json& j, T& out, const std::string& path, const std::string& pointer) {
        struct NoRefs final : FieldReader {
            bool checking() const override { return true; }
            GameObject& ResolveObject(const std::string&) override { throw FieldError("no references here"); }
            void CheckReference(const std::string&, const ComponentType*) override {
                throw FieldError("no references here");
            }
        } reader;
        try {
            FieldCodec<T>::Read(j, out, reader);
        } catch (const FieldError& e) {
            Fail(path, pointer, e.what());
        }
    }

    void ParseNode(const json& j, Template::Node& node, const std::string& parentPath, const std::string& pointer,
                   int depth) {
        // The node's own name is not known yet, so the errors up to the name check go under the
        // parent's path.
        if (depth > kMaxDepth) Fail(parentPath, pointer, "objects nested deeper than 64 levels");
        if (!j.is_object()) Fail(parentPath, pointer, std::string("expected an object, got ") + j.type_name());
        // Looked up ahead of the loop: json iterates its keys in sorted order, so "active" and
        // "children" come before "name", yet both need the path made from it.
        auto name = j.find("name");
        if (name == j.end() || !name->is_string()) Fail(parentPath, pointer, "every object needs a string \"name\"");
        node.name = name->get<std::string>();
        node.path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
        node.pointer = pointer;
        ++count;
        const std::string& path = node.path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            std::string at = pointer + "/" + key;
            if (key == "name") {
            } else if (key == "active") {
                ReadValue(v, node.active, path, at);
            } else if (key == "tag") {
                ReadValue(v, node.tag, path, at);
            } else if (key == "layer") {
                if (v.is_string()) {
                    node.layer = LayerMask::NameToLayer(v.get<std::string>());
                    if (node.layer < 0) Fail(path, at, "unknown layer \"" + v.get<std::string>() + "\"");
                } else {
                    ReadValue(v, node.layer, path, at);
                    if (node.layer < 0 || node.layer >= LayerMask::kLayerCount)
                        Fail(path, at, "layer numbers go from 0 to 31");
                }
            } else if (key == "transform") {
                ParseTransform(v, node, path, at);
            } else if (key == "rect") {
                ParseRect(v, node, path, at);
            } else if (key == "components") {
                if (!v.is_array()) Fail(path, at, "\"components\" must be an array");
                for (std::size_t i = 0; i < v.size(); ++i)
                    ParseComponent(v[i], node, path, at + "/" + std::to_string(i));
            } else if (key == "children") {
                if (!v.is_array()) Fail(path, at, "\"children\" must be an array");
                // Sized once before any child is parsed, so the nodes never move; Builder later
                // uses their addresses as keys.
                node.children.resize(v.size());
                for (std::size_t i = 0; i < v.size(); ++i)
                    ParseNode(v[i], node.children[i], path, at + "/" + std::to_string(i), depth + 1);
            } else {
                Fail(path, at, "unknown member \"" + key + "\"");
            }
        }
    }

    void ParseTransform(const json& v, Template::Node& node, const std::string& path, const std::string& at) {
        if (!v.is_object()) Fail(path, at, "\"transform\" must be an object");
        for (auto it = v.begin(); it != v.end(); ++it) {
            std::string where = at + "/" + it.key();
            if (it.key() == "position") {
                ReadValue(it.value(), node.position, path, where);
            } else if (it.key() == "rotation") {
                ReadValue(it.value(), node.rotation, path, where);
                node.rotation = node.rotation.normalized();
            } else if (it.key() == "euler") {
                Vector3 euler;
                ReadValue(it.value(), euler, path, where);
                // Writes the same member as "rotation". When both are given, "rotation" wins,
                // because sorted keys bring it after "euler".
                node.rotation = Quaternion::Euler(euler);
            } else if (it.key() == "scale") {
                ReadValue(it.value(), node.scale, path, where);
            } else {
                Fail(path, where, "unknown member \"" + it.key() + "\"");
            }
        }
    }

    void ParseRect(const json& v, Template::Node& node, const std::string& path, const std::string& at) {
        if (!v.is_object()) Fail(path, at, "\"rect\" must be an object");
        // Set by the mere presence of "rect", so even an empty object asks for a RectTransform.
        node.rect = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            std::string where = at + "/" + it.key();
            Vector2* target = nullptr;
            if (it.key() == "anchorMin") target = &node.anchorMin;
            if (it.key() == "anchorMax") target = &node.anchorMax;
            if (it.key() == "pivot") target = &node.pivot;
            if (it.key() == "anchoredPosition") target = &node.anchoredPosition;
            if (it.key() == "sizeDelta") target = &node.sizeDelta;
            if (!target) Fail(path, where, "unknown member \"" + it.key() + "\"");
            ReadValue(it.value(), *target, path, where);
        }
    }

    void ParseComponent(const json& v, Template::Node& node, const std::string& path, const std::string& at) {
        if (!v.is_object()) Fail(path, at, "a component must be an object");
        Template::ComponentDescription description;
        description.pointer = at;
        auto type = v.find("type");
        if (type == v.end() || !type->is_string()) Fail(path, at, "a component needs a string \"type\"");
        std::string typeName = type->get<std::string>();
        description.type = TypeRegistry::FindComponent(typeName);
        if (!description.type) Fail(path, at + "/type", "unknown component type \"" + typeName + "\"");
        // Build gets the transform along with the object, so one listed here would be a second.
        if (description.type->IsA(Transform::StaticType()))
            Fail(path, at + "/type", "transforms are described by \"transform\" and \"rect\", not as components");
        if (!description.type->CanCreate()) Fail(path, at + "/type", "component type \"" + typeName + "\" cannot be created");
        for (auto it = v.begin(); it != v.end(); ++it) {
            std::string where = at + "/" + it.key();
            if (it.key() == "type") {
            } else if (it.key() == "enabled") {
                ReadValue(it.value(), description.enabled, path, where);
            } else if (it.key() == "fields") {
                if (!it.value().is_object()) Fail(path, where, "\"fields\" must be an object");
                // Only names are checked here; values have to wait for the whole tree. CheckFields
                // and Builder rely on this and use the result of FindField without a null test.
                for (auto f = it.value().begin(); f != it.value().end(); ++f)
                    if (!description.type->FindField(f.key()))
                        Fail(path, where + "/" + f.key(),
                             description.type->name() + " has no designer field \"" + f.key() + "\"");
                description.fields = it.value();
            } else {
                Fail(path, where, "unknown member \"" + it.key() + "\"");
            }
        }
        if (description.fields.is_null()) description.fields = json::object();
        node.components.push_back(std::move(description));
    }
};

// Finds the node a reference path names.
const Template::Node* FindNode(const std::vector<Template::Node>& roots, bool scene, const std::string& path) {
    // In a scene the first part picks a root, so "Canvas/Panel" is Panel under the root Canvas. In
    // a template the path starts below the single root: "Panel" is its child and an empty path is
    // the root itself, while a scene has no node for an empty path. Empty parts are dropped, so
    // "a//b" equals "a/b".
    std::vector<std::string> parts;
    std::stringstream ss(path);
    for (std::string part; std::getline(ss, part, '/');)
        if (!part.empty()) parts.push_back(part);
    const Template::Node* current = nullptr;
    std::size_t first = 0;
    if (scene) {
        if (parts.empty()) return nullptr;
        for (const auto& r : roots)
            if (r.name == parts[0]) {
                current = &r;
                break;
            }
        first = 1;
    } else {
        current = roots.empty() ? nullptr : &roots[0];
    }
    // Among siblings of one name the first wins; a part without a match makes current null and
    // ends the loop.
    for (std::size_t i = first; i < parts.size() && current; ++i) {
        const Template::Node* next = nullptr;
        for (const auto& c : current->children)
            if (c.name == parts[i]) {
                next = &c;
                break;
            }
        current = next;
    }
    return current;
}

bool NodeHas(const Template::Node& node, const ComponentType* wanted) {
    // No wanted type means that any object will do. The transform types are compared by identity,
    // because ParseComponent keeps them out of the component list; for other types a derived
    // component counts too.
    if (!wanted) return true;
    if (wanted == &Transform::StaticType()) return true;
    if (wanted == &RectTransform::StaticType()) return node.rect;
    for (const auto& c : node.components)
        if (c.type->IsA(*wanted)) return true;
    return false;
}

class CheckingReader final : public FieldReader {
public:
    CheckingReader(const std::vector<Template::Node>& roots, bool scene) : roots_(roots), scene_(scene) {}
    bool checking() const override { return true; }
    // In checking mode no live object exists yet, so a reference can be tested but not resolved.
    GameObject& ResolveObject(const std::string&) override { throw FieldError("not building"); }
    void CheckReference(const std::string& path, const ComponentType* wanted) override {
        const Template::Node* node = FindNode(roots_, scene_, path);
        if (!node) throw FieldError("dangling reference \"" + path + "\": no such object in this document");
        if (!NodeHas(*node, wanted))
            throw FieldError("reference \"" + path + "\": the object has no " + wanted->name() + " component");
    }

private:
    const std::vector<Template::Node>& roots_;
    bool scene_;
};

void CheckFields(const std::string& source, const Template::Node& node, CheckingReader& reader) {
    for (const auto& description : node.components)
        for (auto f = description.fields.begin(); f != description.fields.end(); ++f) {
            try {
                // check tries the value without a component to write to, so a bad document fails
                // when it is loaded and not at its first use.
                description.type->FindField(f.key())->check(f.value(), reader);
            } catch (const FieldError& e) {
                throw TemplateError(source, node.path, description.pointer + "/fields/" + f.key(),
                                    detail::PrefixFieldError(description.type->name() + "." + f.key(), e));
            }
        }
    for (const auto& c : node.children) CheckFields(source, c, reader);
}

// Builds live objects from nodes: first every object (below inactive roots,
// so no hook runs), then components, then fields and references.
class Builder final : public FieldReader {
public:
    // One Builder serves one build: the map and the order below collect all its objects, and for a
    // scene that covers all roots, so references may cross from root to root.
    Builder(const Template& t) : template_(t) {}

    // Makes the node's object and then its children, parents first. Only a root enters the scene
    // through sceneHandle; the others are attached to their parent instead.
    GameObject& Build(const Template::Node& node, const Ref<Transform>& parent, int sceneHandle) {
        detail::World& w = detail::World::Get();
        GameObject& object = w.NewObject(node.name, node.rect);
        Transform& t = object.transformRef();
        object.SetActive(node.active);
        if (parent) {
            t.SetParent(parent, false);
        } else {
            w.AddRoot(object, sceneHandle);
            detail::Lifecycle::RecomputeActive(object);
        }
        object.SetTag(node.tag);
        object.SetLayer(node.layer);
        t.SetLocalRotation(node.rotation);
        t.SetLocalScale(node.scale);
        if (auto* rect = dynamic_cast<RectTransform*>(&t)) {
            // The anchored position is measured from the anchors, so it is set after them.
            rect->SetAnchorMin(node.anchorMin);
            rect->SetAnchorMax(node.anchorMax);
            rect->SetPivot(node.pivot);
            rect->SetSizeDelta(node.sizeDelta);
            rect->SetAnchoredPosition(node.anchoredPosition);
            // Anchors and anchored position settle x and y, so only z comes from "transform": of a
            // position (5, 7, 3) just the 3 is used. x and y are read back to leave them as they
            // are.
            Vector3 p = t.localPosition();
            p.z = node.position.z;
            t.SetLocalPosition(p);
        } else {
            t.SetLocalPosition(node.position);
        }
        built_.emplace(&node, &object);
        order_.push_back(&node);
        for (const auto& child : node.children) Build(child, t.transform(), sceneHandle);
        return object;
    }

    void AddComponentsAndFields() {
        std::vector<std::pair<const Template::ComponentDescription*, Ref<Component>>> made;
        // All components exist before the first field is read, so a field may refer to a component
        // of a later object, or of its own object further down the list.
        for (const Template::Node* node : order_) {
            GameObject& object = *built_.at(node);
            for (const auto& description : node->components) {
                Ref<Component> c = object.AddComponent(*description.type);
                if (auto b = c.As<Behaviour>()) b->SetEnabled(description.enabled);
                made.emplace_back(&description, c);
            }
        }
        // Both loops walk order_ and the components in the same order, so k finds the component
        // made for each description; a change of order in one loop must be made in the other.
        std::size_t k = 0;
        for (const Template::Node* node : order_) {
            for (const auto& description : node->components) {
                Component& c = *made[k++].second;
                for (auto f = description.fields.begin(); f != description.fields.end(); ++f) {
                    try {
                        description.type->FindField(f.key())->read(c, f.value(), *this);
                    } catch (const FieldError& e) {
                        throw TemplateError(template_.source(), node->path, description.pointer + "/fields/" + f.key(),
                                            detail::PrefixFieldError(description.type->name() + "." + f.key(), e));
                    }
                }
            }
        }
    }

    bool checking() const override { return false; }
    GameObject& ResolveObject(const std::string& path) override {
        // The path is searched among the nodes, not the live objects, so renamed or added objects
        // don't affect it.
        const Template::Node* node = FindNode(template_.roots(), template_.isScene(), path);
        auto it = node ? built_.find(node) : built_.end();
        if (it == built_.end()) throw FieldError("dangling reference \"" + path + "\"");
        return *it->second;
    }
    void CheckReference(const std::string&, const ComponentType*) override {}

private:
    const Template& template_;
    std::unordered_map<const Template::Node*, GameObject*> built_;
    std::vector<const Template::Node*> order_;
};

// Creation with hooks held back: the root starts inactive and is switched
// to its own flag once everything is wired and placed.
Ref<GameObject> BuildTemplate(const Template& original, const Ref<Transform>& parent, const Vector3* position,
                              const Quaternion* rotation) {
    if (original.isScene()) throw std::invalid_argument("Instantiate: " + original.source() + " is a scene document");
    if (original.roots().empty()) throw std::invalid_argument("Instantiate: " + original.source() + " has no object");
    const Template::Node& rootNode = original.roots().front();
    Builder builder(original);
    GameObject& root = builder.Build(rootNode, parent, detail::World::Get().activeScene);
    bool active = root.activeSelf();
    // So far there are only objects and transforms; switched off now, the root keeps the hooks of
    // the components added next from running.
    root.SetActive(false);
    Ref<GameObject> handle(&root);
    try {
        builder.AddComponentsAndFields();
    } catch (...) {
        // Takes the half-built tree away, so a failed call leaves no object behind.
        DestroyImmediate(handle);
        throw;
    }
    // The callers pass both pointers or neither, so testing one is enough. Placing comes before
    // activation, so hooks see the final position.
    if (position) root.transformRef().SetPositionAndRotation(*position, *rotation);
    // "Enemy" becomes "Enemy(Clone)". References are resolved by node name, so the new name
    // doesn't disturb them.
    root.SetName(rootNode.name + "(Clone)");
    root.SetActive(active);
    return handle;
}

}  // namespace

// The base is initialised first, so Describe reads the strings before they are moved into the
// members.
TemplateError::TemplateError(std::string source, std::string objectPath, std::string jsonPointer, std::string problem)
    : std::runtime_error(Describe(source, objectPath, jsonPointer, problem)),
      source_(std::move(source)),
      objectPath_(std::move(objectPath)),
      jsonPointer_(std::move(jsonPointer)) {}

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string source) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& e) {
        throw TemplateError(source, "", "", std::string("not valid JSON: ") + e.what());
    }
    return FromJson(document, std::move(source));
}

std::shared_ptr<const Template> Template::FromJson(const json& document, std::string source) {
    auto t = std::make_shared<Template>();
    t->source_ = source;
    Parser parser{source};
    // An "objects" member makes the document a scene. ParseNode knows no such member, so no
    // template can be mistaken for one.
    if (document.is_object() && document.contains("objects")) {
        t->isScene_ = true;
        for (auto it = document.begin(); it != document.end(); ++it) {
            if (it.key() == "name") {
                if (!it.value().is_string()) parser.Fail("", "/name", "the scene \"name\" must be a string");
                t->name_ = it.value().get<std::string>();
            } else if (it.key() != "objects") {
                parser.Fail("", "/" + it.key(), "unknown member \"" + it.key() + "\" of a scene document");
            }
        }
        const json& objects = document["objects"];
        if (!objects.is_array()) parser.Fail("", "/objects", "\"objects\" must be an array");
        t->roots_.resize(objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i)
            parser.ParseNode(objects[i], t->roots_[i], "", "/objects/" + std::to_string(i), 0);
    } else {
        t->roots_.resize(1);
        parser.ParseNode(document, t->roots_[0], "", "", 0);
        t->name_ = t->roots_[0].name;
    }
    t->objectCount_ = parser.count;
    // Runs after all roots are parsed, so a scene's first object may refer to its last.
    CheckingReader reader(t->roots_, t->isScene_);
    for (const auto& root : t->roots_) CheckFields(source, root, reader);
    return t;
}

std::shared_ptr<const Template> Template::Load(const std::filesystem::path& file) {
    // Binary mode hands the bytes on unchanged. An empty file opens well and is then reported by
    // Parse as invalid JSON.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TemplateError(file.string(), "", "", "cannot open the file");
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

Ref<GameObject> Instantiate(const Template& original, const Ref<Transform>& parent) {
    return BuildTemplate(original, parent, nullptr, nullptr);
}

Ref<GameObject> Instantiate(const Template& original, Vector3 position, Quaternion rotation,
                            const Ref<Transform>& parent) {
    return BuildTemplate(original, parent, &position, &rotation);
}

namespace detail {
void InstantiateScene(const Template& scene, int sceneHandle) {
    Builder builder(scene);
    std::vector<std::pair<Ref<GameObject>, bool>> roots;
    // Every root is built and switched off before any component is added, so that fields can refer
    // to other roots and no hook meets a half-built scene.
    for (const auto& node : scene.roots()) {
        GameObject& root = builder.Build(node, nullptr, sceneHandle);
        roots.emplace_back(Ref<GameObject>(&root), root.activeSelf());
        root.SetActive(false);
    }
    try {
        builder.AddComponentsAndFields();
    } catch (...) {
        for (auto& [root, active] : roots) DestroyImmediate(root);
        throw;
    }
    // Roots become active in document order. A hook of an earlier one may destroy a later one,
    // hence the test.
    for (auto& [root, active] : roots)
        if (root) root->SetActive(active);
}
}  // namespace detail

}  // namespace engine
