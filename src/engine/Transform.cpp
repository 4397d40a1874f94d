/*
 * Keeps the object hierarchy and derives world placement from it. Only local values are stored;
 * world getters walk the parent chain, and world setters convert back through the parent before
 * storing. A link is held on both sides, as a parent pointer and an entry in the parent's ordered
 * child list, while objects without a parent sit in their scene's root list. SetParent keeps these
 * in step, then runs the hooks and refreshes the active state.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Lifecycle;
using detail::World;

namespace {
// Depth first: an object's own components hear of the change before those of its children, since a
// move changes the ancestors of the whole subtree.
void NotifyParentChanged(GameObject& object) {
    for (const auto& c : object.GetComponents())
        if (c) c->OnTransformParentChanged();
    Transform& t = object.transformRef();
    for (int i = 0; i < t.childCount(); ++i) NotifyParentChanged(t.ChildAt(i).owner());
}
}  // namespace

void Transform::SetParent(const Ref<Transform>& parentRef, bool worldPositionStays) {
    Transform* newParent = parentRef.Get();
    GameObject& object = owner();
    World& w = World::Get();
    // A null parent alone does not prove the object is a root; it must also be in its scene's
    // list. An unlisted object therefore passes the early return below and gets added.
    bool isRoot = parent_ == nullptr && object.sceneHandle_ != 0 && w.scenes.count(object.sceneHandle_) &&
                  std::find(w.scenes[object.sceneHandle_].roots.begin(), w.scenes[object.sceneHandle_].roots.end(),
                            &object) != w.scenes[object.sceneHandle_].roots.end();
    if (newParent == parent_ && (newParent || isRoot)) return;
    // Walking up from the new parent finds a cycle before any link is touched; a cycle would make
    // the parent-chain loops endless.
    for (Transform* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("SetParent: \"" + object.name() + "\" cannot become a child of itself or of its descendant \"" +
                       newParent->owner().name() + "\"");
            return;
        }
    }

    // World values and the scene must be read before the links change, as they depend on the old
    // parent chain.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();
    int sceneHandle = object.scene().handle();
    if (sceneHandle == 0) sceneHandle = w.activeScene;

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else {
        w.RemoveRoot(object);
    }
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(this);
        // The handle is cleared on a child; AddRoot is given the saved one when the object becomes
        // a root.
        object.sceneHandle_ = 0;
        // Joining a parent that awaits destruction makes this object await it too.
        if (newParent->owner().destroyPending_) w.MarkDestroyPending(object);
    } else {
        w.AddRoot(object, sceneHandle);
    }

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::one();
        // World scale 6 under parent scale 2 gives local 3. A zero parent scale cannot be divided
        // out, so the world value is stored as it is.
        auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
        localScale_ = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                       divide(worldScale.z, parentScale.z)};
    }
    // Runs once links and placement are final, so overrides see the finished state.
    OnHierarchyChanged(worldPositionStays);
    NotifyParentChanged(object);

    bool before = object.activeInHierarchy_;
    Lifecycle::RecomputeActive(object);
    // The tree is refreshed only if the move changed the active state, such as going under an
    // inactive parent.
    if (before != object.activeInHierarchy_) Lifecycle::RefreshTree(object);
}

Ref<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("Transform child out of bounds: " + std::to_string(index) + " of " +
                                std::to_string(childCount()));
    return Ref<Transform>(children_[static_cast<std::size_t>(index)]);
}

// Takes one name per pass: "Body/Icon" looks up "Body" at 0, then "Icon" at 5, and stops when
// start reaches 10. Empty parts are skipped, so "a//b" equals "a/b". There is no backtracking: if
// the first "Body" lacks "Icon", a later sibling named "Body" is not tried.
Transform* Transform::FindPtr(std::string_view path) const {
    const Transform* current = this;
    std::size_t start = 0;
    while (current && start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* child : current->children_)
            if (child->owner().name() == part) {
                next = child;
                break;
            }
        current = next;
    }
    return const_cast<Transform*>(current);
}

Ref<Transform> Transform::Find(std::string_view path) const { return Ref<Transform>(FindPtr(path)); }

Ref<Transform> Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return Ref<Transform>(const_cast<Transform*>(t));
}

// An empty ancestor gives false, because the loop ends before it would compare a null pointer.
bool Transform::IsChildOf(const Ref<Transform>& ancestor) const {
    const Transform* target = ancestor.Get();
    for (const Transform* t = this; t; t = t->parent_)
        if (t == target) return true;
    return false;
}

namespace {
// Null when the object's scene is not registered; callers must check.
std::vector<GameObject*>* RootList(GameObject& object) {
    World& w = World::Get();
    auto it = w.scenes.find(object.scene().handle());
    return it == w.scenes.end() ? nullptr : &it->second.roots;
}
}  // namespace

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    auto* roots = RootList(owner());
    if (!roots) return 0;
    auto it = std::find(roots->begin(), roots->end(), &owner());
    return it == roots->end() ? 0 : static_cast<int>(it - roots->begin());
}

void Transform::SetSiblingIndex(int index) {
    auto move = [&](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        // Clamped after the erase, so the upper limit is the last place. With [A, B, C], moving A
        // to 1 gives [B, A, C], and to 9 clamps to 2 and gives [B, C, A].
        index = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + index, item);
    };
    if (parent_) {
        move(parent_->children_, this);
    } else if (auto* roots = RootList(owner())) {
        move(*roots, &owner());
    }
}

// Relies on the clamp to bring the huge index down to the end.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    OnLocalPositionSet();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = localMatrix();
    // Each ancestor goes on the left, so a point passes through the local matrix first and the
    // root's last.
    for (const Transform* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Vector3 Transform::position() const {
    // The local position is already in the parent's space, so the object's own rotation and scale
    // play no part.
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    // Goes through SetLocalPosition so that the OnLocalPositionSet hook also runs for world moves.
    SetLocalPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(world) : world);
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}

void Transform::SetRotation(Quaternion world) {
    // World rotation is parent * local, so the parent's inverse on the left leaves the local part.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world).normalized();
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion turn = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * turn);
    else
        SetRotation(turn * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    Quaternion turn = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * turn);
    else
        SetRotation(turn * rotation());
}

void Transform::SetPositionAndRotation(Vector3 world, Quaternion rotationWorld) {
    SetPosition(world);
    SetRotation(rotationWorld);
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    // Multiplies per axis and ignores rotations between the levels.
    for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

// Copies the links on this side only: the parent's child list and the children's parent pointers
// are not changed here. No hook runs either.
void Transform::CopyPlacementFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
    parent_ = other.parent_;
    children_ = other.children_;
}

}  // namespace engine
