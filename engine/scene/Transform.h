#pragma once

#include "engine/math/Math.h"
#include "engine/math/Matrix4x4.h"

#include <string_view>
#include <vector>

namespace engine {

class GameObject;

// The placement of an object: local position, rotation and scale relative to the parent, with
// world getters and setters computed through the hierarchy. The world placement is kept once
// computed, until a local value of this transform or of one above it changes.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner; }

    Vector3 localPosition() const { return localPos; }
    void SetLocalPosition(Vector3 p) {
        localPos = p;
        MarkMoved();
    }
    Quaternion localRotation() const { return localRot; }
    void SetLocalRotation(Quaternion q) {
        localRot = q.normalized();
        MarkMoved();
    }
    Vector3 localScale() const { return localScl; }
    void SetLocalScale(Vector3 s) {
        localScl = s;
        MarkMoved();
    }
    Vector3 localEulerAngles() const { return localRot.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) {
        localRot = Quaternion::Euler(e);
        MarkMoved();
    }

    Vector3 position() const {
        Refresh();
        return {world.m[12], world.m[13], world.m[14]};
    }
    void SetPosition(Vector3 p);
    Quaternion rotation() const {
        RefreshRotation();
        return worldRot;
    }
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // Product of the scales up the hierarchy (exact without rotated, non-uniform parents).
    Vector3 lossyScale() const {
        Refresh();
        return worldScale;
    }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }

    // In own axes: rotation · Euler(euler).
    void Rotate(Vector3 euler);
    void Rotate(float x, float y, float z) { Rotate(Vector3{x, y, z}); }
    // About an axis: in world space AngleAxis · rotation, in own space rotation · AngleAxis.
    void Rotate(Vector3 axis, float angle, bool worldSpace);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // In own axes, unless worldSpace.
    void Translate(Vector3 v, bool worldSpace = false);
    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    Vector3 TransformVector(Vector3 local) const;
    Matrix4x4 localToWorldMatrix() const {
        Refresh();
        return world;
    }
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Transform* parent() const { return parentTransform; }
    Transform* root();
    // keepWorld keeps the world position, rotation and scale; otherwise the local values stay.
    void SetParent(Transform* newParent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Past the end: the index is clamped to the last place among the siblings.
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A direct child by name, or a path "a/b/c" of child names.
    Transform* Find(std::string_view path) const;
    // Any descendant by name, depth first.
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform& other) const;

private:
    friend class GameObject;
    friend class World;

    GameObject* owner;
    Transform* parentTransform = nullptr;
    std::vector<Transform*> children;
    Vector3 localPos;
    Quaternion localRot;
    Vector3 localScl = Vector3::one();
    // The world placement as last computed: the matrix and scale are stale while moved is set, the
    // rotation while turned is set, and either then holds for every transform below too. A read of
    // the rotation alone (most turning code) leaves the matrix for later. Turned implies moved.
    mutable Matrix4x4 world;
    mutable Quaternion worldRot;
    mutable Vector3 worldScale = Vector3::one();
    mutable bool moved = true;
    mutable bool turned = true;

    void MarkMoved() {
        if (!turned) MarkSubtreeMoved();
    }
    void MarkSubtreeMoved();
    void Refresh() const {
        if (moved) Recompute();
    }
    void RefreshRotation() const {
        if (turned) RecomputeRotation();
    }
    void Recompute() const;
    void RecomputeRotation() const;
};

}  // namespace engine
