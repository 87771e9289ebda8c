#include "engine/render/ContactShadows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

namespace engine {
namespace {

struct Group {
    const void* owner;
    Vector3 right, forward;  // horizontal frame of the model
    Vector3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    Vector3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max()};
};

// Distance down from `origin` to the first face of the part's box, or a negative value when the
// ray misses it or starts inside it.
float DownwardHit(const ContactShadowPart& part, Vector3 origin) {
    Matrix4x4 inverse = part.model.inverse();
    Vector3 p = inverse.MultiplyPoint3x4(origin);
    Vector3 d = inverse.MultiplyVector({0, -1, 0});
    float enter = -std::numeric_limits<float>::max(), leave = std::numeric_limits<float>::max();
    const float pa[3] = {p.x, p.y, p.z}, da[3] = {d.x, d.y, d.z};
    const float lo[3] = {part.localMin.x, part.localMin.y, part.localMin.z};
    const float hi[3] = {part.localMax.x, part.localMax.y, part.localMax.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(da[i]) < 1e-7f) {
            if (pa[i] < lo[i] - 1e-4f || pa[i] > hi[i] + 1e-4f) return -1;
            continue;
        }
        float t0 = (lo[i] - pa[i]) / da[i], t1 = (hi[i] - pa[i]) / da[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave || enter < 0) return -1;
    return enter;
}

// Receiving parts bucketed by square cells of the ground plane, so each model tests only the few
// parts around it; parts wider than many cells (the ground itself) are tested by every model.
class ReceiverGrid {
public:
    explicit ReceiverGrid(const std::vector<ContactShadowPart>& parts) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const ContactShadowPart& p = parts[i];
            if (!p.receives) continue;
            int x0 = Cell(p.centre.x - p.radius), x1 = Cell(p.centre.x + p.radius);
            int z0 = Cell(p.centre.z - p.radius), z1 = Cell(p.centre.z + p.radius);
            if ((x1 - x0 + 1) * (z1 - z0 + 1) > 16) {
                large.push_back(i);
                continue;
            }
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) cells[Key(x, z)].push_back(i);
        }
    }
    template <class F>
    void ForEachNear(Vector3 p, F&& f) const {
        for (std::size_t i : large) f(i);
        auto it = cells.find(Key(Cell(p.x), Cell(p.z)));
        if (it != cells.end())
            for (std::size_t i : it->second) f(i);
    }

private:
    static constexpr float cellSize = 4;
    static int Cell(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f) / cellSize)); }
    static std::uint64_t Key(int x, int z) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
    }
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
    std::vector<std::size_t> large;
};

// Parts starting in this lowest share of a model's height make its footprint.
constexpr float lowPartShare = 0.35f;

}  // namespace

std::vector<ContactShadow> FindContactShadows(const std::vector<ContactShadowPart>& parts,
                                              const std::function<bool(Vector3, float)>& wanted,
                                              const ContactShadowSettings& settings) {
    std::vector<Group> groups;
    std::unordered_map<const void*, std::size_t> groupOf;
    struct Box {
        std::size_t group = 0;
        Vector3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
        Vector3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    -std::numeric_limits<float>::max()};
    };
    std::vector<Box> boxes;  // each casting part's bounds in its model's frame
    boxes.reserve(parts.size());
    for (const ContactShadowPart& part : parts) {
        if (!part.casts) continue;
        auto [it, fresh] = groupOf.try_emplace(part.owner, groups.size());
        if (fresh) {
            Vector3 f{part.ownerForward.x, 0, part.ownerForward.z};
            // A model facing straight up or down has no yaw: any horizontal frame does.
            f = f.sqrMagnitude() > 1e-8f ? f.normalized() : Vector3{0, 0, 1};
            groups.push_back({part.owner, {f.z, 0, -f.x}, f});
        }
        Group& g = groups[it->second];
        Box box;
        box.group = it->second;
        for (int corner = 0; corner < 8; ++corner) {
            Vector3 local{corner & 1 ? part.localMax.x : part.localMin.x,
                          corner & 2 ? part.localMax.y : part.localMin.y,
                          corner & 4 ? part.localMax.z : part.localMin.z};
            Vector3 w = part.model.MultiplyPoint3x4(local);
            Vector3 inFrame{Vector3::Dot(w, g.right), w.y, Vector3::Dot(w, g.forward)};
            box.min = Vector3::Min(box.min, inFrame);
            box.max = Vector3::Max(box.max, inFrame);
        }
        g.min.y = std::min(g.min.y, box.min.y);
        g.max.y = std::max(g.max.y, box.max.y);
        boxes.push_back(box);
    }
    // The footprint is that of the parts reaching down near the ground: a soldier's legs, not
    // the rifle held out at chest height.
    for (const Box& box : boxes) {
        Group& g = groups[box.group];
        if (box.min.y > g.min.y + (g.max.y - g.min.y) * lowPartShare) continue;
        g.min.x = std::min(g.min.x, box.min.x);
        g.min.z = std::min(g.min.z, box.min.z);
        g.max.x = std::max(g.max.x, box.max.x);
        g.max.z = std::max(g.max.z, box.max.z);
    }

    std::vector<ContactShadow> shadows;
    std::unique_ptr<ReceiverGrid> grid;  // built once a model is wanted
    for (const Group& g : groups) {
        Vector3 mid = (g.min + g.max) * 0.5f;
        Vector3 half = (g.max - g.min) * 0.5f;
        Vector3 centre = g.right * mid.x + g.forward * mid.z + Vector3{0, mid.y, 0};
        if (!wanted(centre, half.magnitude())) continue;
        const float footprint = std::max(half.x, half.z);
        const float fade = settings.fadeHeight + footprint * 0.5f;
        // Start a little inside the model, so feet or a base resting slightly in the ground still
        // find it; the model's own parts are never the ground.
        const float lift = std::min(0.3f, half.y);
        Vector3 origin{centre.x, g.min.y + lift, centre.z};
        if (!grid) grid = std::make_unique<ReceiverGrid>(parts);
        float best = std::numeric_limits<float>::max();
        grid->ForEachNear(origin, [&](std::size_t i) {
            const ContactShadowPart& part = parts[i];
            if (part.owner == g.owner) return;
            float dx = part.centre.x - origin.x, dz = part.centre.z - origin.z;
            if (dx * dx + dz * dz > part.radius * part.radius || part.centre.y - part.radius > origin.y) return;
            float t = DownwardHit(part, origin);
            if (t >= 0 && t < best) best = t;
        });
        if (best == std::numeric_limits<float>::max()) continue;
        const float height = std::max(0.0f, best - lift);
        if (height >= fade) continue;
        const float closeness = 1.0f - height / fade;
        ContactShadow s;
        s.centre = {origin.x, origin.y - best, origin.z};
        // Wider than the footprint so the soft edge shows around it; wider and fainter
        // the higher the model is.
        const float grow = 1.35f + 0.5f * (1.0f - closeness);
        // A tall, thin model (someone standing) still darkens a patch in proportion to its height.
        const float least = std::max(0.15f, 0.2f * half.y * 2);
        s.axisX = g.right * (std::max(half.x, least) * grow);
        s.axisZ = g.forward * (std::max(half.z, least) * grow);
        s.opacity = std::clamp(settings.strength, 0.0f, 1.0f) * closeness * closeness;
        shadows.push_back(s);
    }
    return shadows;
}

}  // namespace engine
