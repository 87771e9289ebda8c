/*
 * Builds the soldier's animator controller from a clip file and a controller file. ReadClips
 * parses the clip file into channels, and MakeClip wraps those in a function that poses the bones
 * at a given time. The finished clips go into a registry, against which the controller file is
 * then loaded. Parse failures go to one AssetReader, whose ok() ends the clip loops and decides
 * whether a clip is registered. A failure in either file yields no controller, only a message.
 */
#include "src/soldier/SoldierAnimation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/animation/AnimatorControllerJson.h"
#include "src/soldier/SoldierEngine.h"

namespace kestrune {

using engine::Vector3;
using Json = nlohmann::json;

namespace {

struct Key {
    float time = 0;
    Vector3 value;
};

// One bone's motion in a clip: its rotation comes from a sine (offset, amplitude, phase) or from
// keys, as "wave" tells, and position keys may go with both.
struct Channel {
    engine::BoneName bone;
    bool wave = false;
    Vector3 offset, amplitude;
    // A fraction of a full cycle, not an angle: 0.25 starts the sine at its peak.
    float phase = 0;
    std::vector<Key> keys;          // rotation offsets (degrees)
    std::vector<Key> positionKeys;  // position offsets
};

// Finds the first key at or after t and blends linearly from the one before it; outside the keys
// the nearest end value holds. With keys at times 0 and 2 worth 0 and 10 degrees, t = 0.5 gives f
// = 0.25 and so 2.5 degrees. Two later keys at the same time make a jump: the earlier value holds
// at that time, the later one just after it.
Vector3 Sample(const std::vector<Key>& keys, float t) {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float f = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return Vector3::Lerp(keys[i - 1].value, keys[i].value, f);
        }
    return keys.back().value;
}

// Key frames are rows [time, x, y, z] with times that never go back.
std::vector<Key> ReadKeys(AssetReader& r, const Json& rows, const std::string& place) {
    std::vector<Key> out;
    if (!rows.is_array()) {
        r.Fail(place, "expected an array of [time, x, y, z] rows");
        return out;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        const std::string at = place + "/" + std::to_string(i);
        bool ok = row.is_array() && row.size() == 4;
        for (std::size_t j = 0; ok && j < 4; ++j) ok = row[j].is_number() && std::isfinite(row[j].get<double>());
        if (!ok) {
            r.Fail(at, "expected [time, x, y, z]");
            // One bad row drops the whole list, and the recorded failure keeps the clip from being
            // registered.
            return {};
        }
        Key k{row[0].get<float>(), {row[1].get<float>(), row[2].get<float>(), row[3].get<float>()}};
        // Sample scans forward and depends on ordered times; equal times are allowed.
        if (!out.empty() && k.time < out.back().time) {
            r.Fail(at, "key times must not decrease");
            return {};
        }
        out.push_back(k);
    }
    return out;
}

std::shared_ptr<const engine::AnimationClip> MakeClip(std::string name, float length, std::vector<Channel> channels,
                                                      const std::vector<std::string>& restBones) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    // Must be filled before the channels are moved into the function below, which would leave
    // nothing to compare with.
    std::vector<engine::BoneName> still;
    for (const auto& b : restBones)
        if (std::none_of(channels.begin(), channels.end(), [&](const Channel& c) { return c.bone.str() == b; }))
            still.emplace_back(b);
    clip->evaluate = [channels = std::move(channels), still = std::move(still), length](
                         engine::AnimationPose& pose, const engine::AnimationClipContext& ctx) {
        for (const auto& b : still) {
            pose.SetLocalRotation(b, pose.restRotation(b));
            pose.SetLocalPosition(b, pose.restPosition(b));
        }
        for (const Channel& c : channels) {
            Vector3 euler;
            if (c.wave) {
                // Time over length gives one full cycle per clip, so a wave ends where it began
                // and repeats without a jump. The division relies on ReadClips refusing a length
                // that is not above 0.
                const float s = std::sin(2 * engine::Mathf::PI * (ctx.time / length + c.phase));
                euler = c.offset + c.amplitude * s;
            } else {
                euler = Sample(c.keys, ctx.time);
            }
            // Offsets start from the rest pose, not the current one, so they do not build up from
            // frame to frame. If two channels name the same bone, the later one wins.
            pose.SetLocalRotation(c.bone, pose.restRotation(c.bone) * engine::Quaternion::Euler(euler));
            pose.SetLocalPosition(c.bone, pose.restPosition(c.bone) + Sample(c.positionKeys, ctx.time));
        }
    };
    return clip;
}

// The clip file: bones every clip holds at rest unless it moves them, and the clips themselves.
bool ReadClips(const Json& root, const std::string& file, engine::AnimationClipRegistry& registry, std::string& error) {
    AssetReader r(file);
    std::vector<std::string> restBones;
    if (const Json* rest = r.Array(root, "", "restBones", false))
        for (std::size_t i = 0; i < rest->size(); ++i) {
            if (!(*rest)[i].is_string()) {
                r.Fail("/restBones/" + std::to_string(i), "expected a bone name");
                break;
            }
            restBones.push_back((*rest)[i].get<std::string>());
        }
    if (const Json* list = r.Array(root, "", "clips"))
        for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
            const Json& c = (*list)[i];
            const std::string place = "/clips/" + std::to_string(i);
            const std::string name = r.String(c, place, "name");
            const float length = r.Number(c, place, "length", 1);
            if (r.ok() && !(length > 0)) r.Fail(place + "/length", "must be above 0");
            std::vector<Channel> channels;
            if (const Json* chans = r.Array(c, place, "channels"))
                for (std::size_t j = 0; j < chans->size() && r.ok(); ++j) {
                    const Json& ch = (*chans)[j];
                    const std::string at = place + "/channels/" + std::to_string(j);
                    Channel channel;
                    channel.bone = engine::BoneName(r.String(ch, at, "bone"));
                    // A wave takes precedence: rotation keys beside it are not read.
                    if (const Json* wave = r.Member(ch, at, "wave", false)) {
                        channel.wave = true;
                        channel.offset = r.Vector(*wave, at + "/wave", "offset", {}, false);
                        channel.amplitude = r.Vector(*wave, at + "/wave", "amplitude");
                        channel.phase = r.Number(*wave, at + "/wave", "phase", 0, false);
                    } else if (const Json* keys = r.Member(ch, at, "keys", false)) {
                        channel.keys = ReadKeys(r, *keys, at + "/keys");
                    } else if (r.ok()) {
                        r.Fail(at, "a channel needs \"wave\" or \"keys\"");
                    }
                    if (const Json* pk = r.Member(ch, at, "positionKeys", false))
                        channel.positionKeys = ReadKeys(r, *pk, at + "/positionKeys");
                    channels.push_back(std::move(channel));
                }
            if (r.ok()) {
                auto clip = MakeClip(name, length, std::move(channels), restBones);
                // Clips registered before a later one fails stay in the registry, but
                // LoadSoldierController then drops the registry as a whole.
                registry.Register(clip->name, clip->length, clip->evaluate);
            }
        }
    error = r.message();
    return r.ok();
}

}  // namespace

AssetResult<std::shared_ptr<const engine::AnimatorController>> LoadSoldierController(const std::string& controllerPath,
                                                                                     const std::string& clipsPath) {
    auto clipFile = LoadJsonAsset(clipsPath);
    if (!clipFile) return {std::nullopt, clipFile.error};
    engine::AnimationClipRegistry registry;
    std::string error;
    // The clips have to be registered before the controller is loaded, because the loader is
    // handed this registry to take them from.
    if (!ReadClips(*clipFile.value, clipsPath, registry, error)) return {std::nullopt, error};
    auto controller = engine::LoadAnimatorController(controllerPath, registry);
    if (!controller) return {std::nullopt, controllerPath + ": " + controller.error};
    return {std::shared_ptr<const engine::AnimatorController>(std::move(controller.controller)), {}};
}

}  // namespace kestrune
