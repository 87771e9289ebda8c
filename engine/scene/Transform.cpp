/*
 * Treats the local position, rotation and scale as the truth and derives the world matrix,
 * rotation and scale from them on demand. Changes raise the moved and turned flags; recomputing
 * brings the parent up to date first, then combines its world values with the local ones and
 * clears the flags. World-space setters convert their argument into the parent's space and store
 * only local values. The recompute methods are const but write the cache, so a const query can
 * modify this transform and its ancestors.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"

#include <algorithm>

namespace engine {

// A child already turned is skipped because its subtree was marked along with it. The test has to
// be on turned, not moved: RecomputeRotation clears turned alone, so a child with moved still set
// may hold a fresh rotation that must be marked stale again.
void Transform::MarkSubtreeMoved() {
    moved = turned = true;
    for (Transform* c : children)
        if (!c->turned) c->MarkSubtreeMoved();
}

void Transform::RecomputeRotation() const {
    if (!parentTransform) {
        worldRot = localRot;
    } else {
        parentTransform->RefreshRotation();
        worldRot = parentTransform->worldRot * localRot;
    }
    turned = false;
}

void Transform::Recompute() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPos, localRot, localScl);
    if (!parentTransform) {
        world = local;
        worldRot = localRot;
        worldScale = localScl;
    } else {
        parentTransform->Refresh();
        // Both are affine: the bottom rows stay 0 0 0 1.
        const float* a = parentTransform->world.m;
        const float* b = local.m;
        float* o = world.m;
        // Matrices are stored column by column, and only the last column takes the parent's
        // translation. With an unrotated, unscaled parent at x = 5 and a local x of 1, o[12]
        // becomes 1 + 5 = 6.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                o[c * 4 + r] =
                    a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + (c == 3 ? a[12 + r] : 0.0f);
        o[3] = o[7] = o[11] = 0;
        o[15] = 1;
        if (turned) worldRot = parentTransform->worldRot * localRot;  // else read alone since
        // A product per axis, which cannot express the skew of a rotated child under an unevenly
        // scaled parent; the matrix does hold it.
        worldScale = Vector3::Scale(parentTransform->worldScale, localScl);
    }
    moved = turned = false;
}

void Transform::SetPosition(Vector3 p) {
    localPos = parentTransform ? parentTransform->InverseTransformPoint(p) : p;
    MarkMoved();
}

void Transform::SetRotation(Quaternion q) {
    q = q.normalized();
    // Taking the parent's rotation off on the left makes parent * local give q again; normalizing
    // keeps rounding errors from building up.
    localRot = parentTransform ? (Quaternion::Inverse(parentTransform->rotation()) * q).normalized() : q;
    MarkMoved();
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Refresh();
    return world.MultiplyPoint3x4(local);
}

Vector3 Transform::TransformVector(Vector3 local) const {
    Refresh();
    return world.MultiplyVector(local);
}

namespace {
// An axis scaled to zero cannot be undone, so it yields 0 instead of infinities or NaN that would
// spread through the hierarchy.
float SafeInverse(float s) { return s != 0 ? 1.0f / s : 0.0f; }
}  // namespace

// Works from the root down using local values, without the cached matrix, and undoes translation,
// rotation and scale in that order, the reverse of how TRS applies them. For an unrotated root at
// x = 1 with scale 2, world x = 5 becomes (5 - 1) / 2 = 2.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = parentTransform ? parentTransform->InverseTransformPoint(world) : world;
    p = Quaternion::Inverse(localRot) * (p - localPos);
    return {p.x * SafeInverse(localScl.x), p.y * SafeInverse(localScl.y), p.z * SafeInverse(localScl.z)};
}

void Transform::Rotate(Vector3 euler) {
    localRot = (localRot * Quaternion::Euler(euler)).normalized();
    MarkMoved();
}

// Multiplying on the left turns about a world axis, on the right about the transform's own axis.
void Transform::Rotate(Vector3 axis, float angle, bool worldSpace) {
    if (worldSpace)
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
    else {
        localRot = (localRot * Quaternion::AngleAxis(angle, axis)).normalized();
        MarkMoved();
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // The offset from the point is turned, then added back: half a turn about y around x = 1 takes
    // an object from x = 3 to x = -1.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::Translate(Vector3 v, bool worldSpace) {
    if (worldSpace)
        SetPosition(position() + v);
    else
        SetPosition(position() + rotation() * v);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
    Vector3 dir = worldPoint - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is left alone.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parentTransform) t = t->parentTransform;
    return t;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parentTransform) return;
    for (Transform* t = newParent; t; t = t->parentTransform)
        if (t == this) return;  // a cycle would hang every world-space query
    // The world pose must be read before relinking, since afterwards the same queries would answer
    // for the new parent.
    Vector3 oldPos = position();
    Quaternion oldRot = rotation();
    Vector3 oldScale = lossyScale();
    if (parentTransform) std::erase(parentTransform->children, this);
    parentTransform = newParent;
    if (newParent) newParent->children.push_back(this);
    MarkSubtreeMoved();
    if (keepWorld) {
        SetPosition(oldPos);
        SetRotation(oldRot);
        // A world scale of 2 under a parent of scale 4 becomes a local 0.5. Where the parent's
        // scale is 0 the local scale becomes 0 too, and the old size is lost.
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        localScl = {oldScale.x * SafeInverse(ps.x), oldScale.y * SafeInverse(ps.y), oldScale.z * SafeInverse(ps.z)};
        MarkMoved();
    }
    // Comes last because it can run component hooks, which should find the new parent and the
    // final pose.
    owner->HierarchyChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parentTransform) return 0;
    auto& siblings = parentTransform->children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parentTransform) return;
    auto& siblings = parentTransform->children;
    std::erase(siblings, this);
    // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C, and 9 is
    // clamped to the end.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

// Each part of the path picks the first direct child of that name, with no going back to try a
// namesake if a later part fails. An empty path gives null, while a trailing slash is ignored:
// "arm/" finds "arm".
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children)
            if (c->owner->name == part) {
                next = c;
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

// Goes depth first, so a match deep below the first child wins over a second child that bears the
// name itself.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children) {
        if (c->owner->name == name) return c;
        if (Transform* found = c->FindDeep(name)) return found;
    }
    return nullptr;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
