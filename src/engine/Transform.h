#pragma once
// Transform: placement of a scene object and its place in the hierarchy.
// Children keep their order (sibling index); world values are computed from
// the parent chain on demand. Main thread only.
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// The frame a rotation or translation is given in.
enum class Space { World, Self };

class Transform : public Component {
    ENGINE_COMPONENT(Transform, Component)
public:
    Transform() = default;

    Ref<Transform> parent() const { return Ref<Transform>(parent_); }
    Transform* ParentPtr() const { return parent_; }
    // Re-parents (empty parent: a root of the object's scene). With
    // worldPositionStays the world position, rotation and (as far as a
    // scale can be) scale are kept; otherwise the local values are kept.
    // Parenting under itself or a descendant is refused with an error log.
    // The object goes last among its new siblings.
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(children_.size()); }
    // Throws std::out_of_range for a bad index.
    Ref<Transform> GetChild(int index) const;
    Transform& ChildAt(int index) const { return *children_.at(static_cast<std::size_t>(index)); }
    // The descendant at a "/"-separated path of child names (first match at
    // each level, inactive ones included); empty when none. "" gives itself.
    Ref<Transform> Find(std::string_view path) const;
    Transform* FindPtr(std::string_view path) const;
    Ref<Transform> root() const;
    bool IsChildOf(const Ref<Transform>& ancestor) const;  // itself counts

    // Position among its siblings (among the scene's roots for a root).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the valid range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q.normalized(); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 world, Quaternion rotation);
    // World scale, approximate under rotated non-uniform parents.
    Vector3 lossyScale() const;

    Matrix4x4 localMatrix() const { return Matrix4x4::TRS(localPosition_, localRotation_, localScale_); }
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    void Translate(Vector3 delta) { SetPosition(position() + delta); }
    // Turns by Euler angles in degrees (Z, then X, then Y), or by degrees
    // about axis; Self: about the object's own axes, World: the world's.
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);

protected:
    // Rect transforms keep their anchored position in step with these.
    virtual void OnLocalPositionSet() {}
    virtual void OnHierarchyChanged(bool /*worldPositionStays*/) {}

private:
    friend class GameObject;
    friend struct detail::World;
    friend class detail::Lifecycle;
    friend class RectTransform;
    void CopyPlacementFrom(const Transform& other);
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
