#pragma once

// How a failed expectation prints vectors and rotations. Kept out of engine/math, so the math
// header used everywhere does not drag <ostream> along. Every test source gets this header
// through the compiler's -include, so all of them print these types the same way.
#include <ostream>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

inline std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << '(' << v.x << ", " << v.y << ')'; }
inline std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
inline std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace engine
