// Instantiate of a live object: a copy of its hierarchy and designer fields.
#include <unordered_map>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Template.h"
#include "engine/detail/World.h"

namespace engine {
namespace {

// Collected while the tree is built, so that field copying can wait until the map holds the
// created objects of the whole hierarchy.
struct Pair {
    const Component* original;
    Component* copy;
};

// The copy's root starts inactive so that no hook runs before its fields
// are copied.
GameObject& CopyTree(const GameObject& original, const Ref<Transform>& parent, CloneMap& map,
                     std::vector<Pair>& pairs, bool isRoot) {
    detail::World& w = detail::World::Get();
    const Transform& ot = original.transformRef();
    const auto* orect = dynamic_cast<const RectTransform*>(&ot);
    // The copy gets the same kind of transform as the original; the rect branch below relies on
    // this when it reads orect.
    GameObject& copy = w.NewObject(original.name(), orect != nullptr);
    // Descendants keep their own flag, since the inactive root already holds the whole subtree
    // inactive.
    copy.SetActive(isRoot ? false : original.activeSelf());
    Transform& ct = copy.transformRef();
    if (parent) {
        ct.SetParent(parent, false);
    } else {
        w.AddRoot(copy, w.activeScene);
        detail::Lifecycle::RecomputeActive(copy);
    }
    copy.SetTag(original.tag());
    copy.SetLayer(original.layer());
    ct.SetLocalRotation(ot.localRotation());
    ct.SetLocalScale(ot.localScale());
    if (auto* crect = dynamic_cast<RectTransform*>(&ct)) {
        crect->SetAnchorMin(orect->anchorMin());
        crect->SetAnchorMax(orect->anchorMax());
        crect->SetPivot(orect->pivot());
        crect->SetSizeDelta(orect->sizeDelta());
        // Set after anchors, pivot and size, because the position they produce depends on those
        // values.
        crect->SetAnchoredPosition(orect->anchoredPosition());
        // Only z is taken from the original here; x and y stay as the rect setters left them.
        Vector3 p = ct.localPosition();
        p.z = ot.localPosition().z;
        ct.SetLocalPosition(p);
    } else {
        ct.SetLocalPosition(ot.localPosition());
    }
    map.Add(&original, &copy);
    map.Add(&ot, &ct);
    for (const auto& c : original.GetComponents()) {
        // The transform came with the new object and was copied and mapped above, so adding it
        // again would duplicate it.
        if (c.Get() == &ot) continue;
        const ComponentType& type = c->GetType();
        // A type that cannot be created costs only that component: it gets no map entry and no
        // pair, and the rest of the tree is still copied.
        if (!type.CanCreate()) {
            Log::Error("Instantiate: " + type.name() + " on \"" + original.name() + "\" cannot be copied");
            continue;
        }
        Ref<Component> made = copy.AddComponent(type);
        if (auto ob = c.As<Behaviour>()) made.As<Behaviour>()->SetEnabled(ob->enabled());
        map.Add(c.Get(), made.Get());
        pairs.push_back({c.Get(), made.Get()});
    }
    // Depth first in sibling order, so each parent exists before its children attach to it and the
    // copy keeps the original's order.
    for (int i = 0; i < ot.childCount(); ++i) CopyTree(ot.ChildAt(i).owner(), ct.transform(), map, pairs, false);
    return copy;
}

}  // namespace

Ref<GameObject> Instantiate(const Ref<GameObject>& originalRef, const Ref<Transform>& parent,
                            bool worldPositionStays) {
    const GameObject& original = *originalRef;
    CloneMap map;
    std::vector<Pair> pairs;
    GameObject& root = CopyTree(original, parent, map, pairs, true);
    bool active = original.activeSelf();
    // Runs after the complete tree is built, so a field of an early component can be matched
    // through the map to an object created later.
    for (const Pair& p : pairs)
        for (const FieldInfo* f : p.copy->GetType().AllFields()) f->copy(*p.original, *p.copy, map);
    if (worldPositionStays) {
        const Transform& ot = original.transformRef();
        // Overwrites the pose that came from the copied local values under the new parent. Scale
        // is not adjusted and keeps its local value.
        root.transformRef().SetPositionAndRotation(ot.position(), ot.rotation());
    }
    root.SetName(original.name() + "(Clone)");
    // Activation comes last, so hooks find the fields, pose and name in place. A copy of an
    // inactive original stays inactive.
    root.SetActive(active);
    return Ref<GameObject>(&root);
}

// Works like the overload above, except that the given world pose always replaces the copied one,
// with or without a parent.
Ref<GameObject> Instantiate(const Ref<GameObject>& originalRef, Vector3 position, Quaternion rotation,
                            const Ref<Transform>& parent) {
    const GameObject& original = *originalRef;
    CloneMap map;
    std::vector<Pair> pairs;
    GameObject& root = CopyTree(original, parent, map, pairs, true);
    bool active = original.activeSelf();
    for (const Pair& p : pairs)
        for (const FieldInfo* f : p.copy->GetType().AllFields()) f->copy(*p.original, *p.copy, map);
    root.transformRef().SetPositionAndRotation(position, rotation);
    root.SetName(original.name() + "(Clone)");
    root.SetActive(active);
    return Ref<GameObject>(&root);
}

}  // namespace engine
