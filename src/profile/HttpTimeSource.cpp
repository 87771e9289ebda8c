#include "src/profile/HttpTimeSource.h"

#include <algorithm>
#include <utility>

namespace kestrune {

void HttpTimeSource::Get(const std::string& url, Reply reply) {
    std::erase_if(inFlight, [](const engine::HttpRequest& r) { return !r.isPending(); });
    // The status is not looked at: the reply's text is the answer, and a page that is no clock
    // fails to parse as one.
    inFlight.push_back(engine::HttpGet(world, url, [reply = std::move(reply)](const engine::HttpResponse& r) {
        if (r.status == engine::NetStatus::Ok)
            reply(r.body);
        else
            reply(std::nullopt);
    }));
}

}  // namespace kestrune
