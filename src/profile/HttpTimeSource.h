#pragma once

#include <vector>

#include "engine/net/Http.h"
#include "src/profile/TimeSource.h"

namespace engine {
class World;
}

namespace kestrune {

// The web service's clock over HTTP GET. It holds the requests in flight, so it must go before the
// world it was made for: whoever installs it as TimeSource::Current puts the default back first.
class HttpTimeSource final : public TimeSource {
public:
    explicit HttpTimeSource(engine::World& world) : world(world) {}
    void Get(const std::string& url, Reply reply) override;

private:
    engine::World& world;
    std::vector<engine::HttpRequest> inFlight;
};

}  // namespace kestrune
