/*
 * Builds transform and projection matrices and applies them to points and directions. Vectors are
 * columns, so in A * B the right-hand matrix acts first. Perspective output carries view depth in
 * w and needs the divide in MultiplyPoint; TRS and Orthographic keep w at 1, so MultiplyPoint3x4
 * is enough.
 */
#include "engine/math/Matrix4x4.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>

namespace engine {

// Scales first, then rotates, then translates. The rotation must be of unit length, or the axes
// come out skewed. For 90° about Y, y = w = 0.7071, so yy = wy = 0.5 and the forward axis becomes
// (1, 0, 0).
Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    // The rotated axes, from the unit quaternion's matrix.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const Vector3 r = Vector3{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)} * s.x;
    const Vector3 u = Vector3{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)} * s.y;
    const Vector3 f = Vector3{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)} * s.z;
    Matrix4x4 out;
    float cols[16] = {r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, p.x, p.y, p.z, 1};
    std::memcpy(out.m, cols, sizeof cols);
    return out;
}

Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovY * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 out;
    // The default matrix is the identity; its 1 at (3, 3) must go so that w equals view z exactly.
    std::memset(out.m, 0, sizeof out.m);
    out(0, 0) = t / aspect;
    out(1, 1) = t;
    // With n = 1 and f = 3 these are 2 and -3: z = 1 gives -1/1 = -1, and z = 3 gives 3/3 = 1.
    out(2, 2) = (f + n) / (f - n);
    out(2, 3) = -2.0f * f * n / (f - n);
    out(3, 2) = 1.0f;
    return out;
}

Matrix4x4 Matrix4x4::Orthographic(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 out;
    out(0, 0) = 2.0f / (r - l);
    out(1, 1) = 2.0f / (t - b);
    out(2, 2) = 2.0f / (f - n);
    out(0, 3) = -(r + l) / (r - l);
    out(1, 3) = -(t + b) / (t - b);
    out(2, 3) = -(f + n) / (f - n);
    return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += (*this)(r, k) * o(k, c);
            out(r, c) = sum;
        }
    return out;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Matrix4x4& a = *this;
    Vector3 v = MultiplyPoint3x4(p);
    float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    // A point with w = 0 has no finite projection and is returned undivided.
    return w != 0 ? v / w : v;
}

// Leaves out the translation column, so directions are rotated and scaled but not moved.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

// Needs a nonzero determinant, which a TRS with a zero scale component lacks; glm does not check.
Matrix4x4 Matrix4x4::inverse() const {
    glm::mat4 g = glm::make_mat4(m);
    glm::mat4 inv = glm::inverse(g);
    Matrix4x4 out;
    std::memcpy(out.m, glm::value_ptr(inv), sizeof out.m);
    return out;
}

}  // namespace engine
