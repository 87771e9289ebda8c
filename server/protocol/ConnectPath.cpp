/*
 * Splits a request target into match index, name, side and version, and tells whether a version is
 * new enough. ParseConnectPath does not judge the version but hands on its text for a separate
 * VersionSupported call. Bad input shows in the return value of both.
 */
#include "server/protocol/ConnectPath.h"

#include <vector>

#include "protocol/FieldReader.h"
#include "protocol/WireNumbers.h"
#include "server/protocol/WireText.h"

namespace kestrune::server {

using protocol::ParseInteger;
using protocol::Split;

std::optional<ConnectRequest> ParseConnectPath(std::string_view target) {
    if (target.size() > 2048) return std::nullopt;
    std::size_t query = target.find_first_of("?#");
    if (query != std::string_view::npos) target = target.substr(0, query);
    if (target.empty() || target[0] != '/') return std::nullopt;
    // Without its leading slash "/server/Bob/1/2.5" has 4 segments, and "/3/server/Bob/1/2.5" has
    // 5. Splitting comes before decoding, so an encoded slash in a name adds no segment.
    std::vector<std::string_view> segments = Split(target.substr(1), '/');
    ConnectRequest request;
    std::size_t first = 0;
    if (segments.size() == 5 && segments[1] == "server") {
        auto index = ParseInteger(segments[0]);
        if (!index || *index < 0 || *index > 1000) return std::nullopt;
        request.matchIndex = static_cast<int>(*index);
        first = 1;
    } else if (segments.size() != 4 || segments[0] != "server") {
        return std::nullopt;
    }
    auto name = PercentDecode(segments[first + 1]);
    auto side = PercentDecode(segments[first + 2]);
    auto version = PercentDecode(segments[first + 3]);
    if (!name || !side || !version) return std::nullopt;
    request.name = std::move(*name);
    request.side = ParseInteger(*side).value_or(0);
    request.version = std::move(*version);
    return request;
}

bool VersionSupported(std::string_view version) {
    std::vector<std::string_view> parts = Split(version, '.');
    if (parts.empty() || parts.size() > 4) return false;
    auto major = ParseInteger(parts[0]);
    if (!major || *major < 0) return false;
    long long minor = 0;
    if (parts.size() > 1) {
        auto value = ParseInteger(parts[1]);
        if (!value || *value < 0) return false;
        minor = *value;
    }
    // "3.0" passes on its major number alone, "2.10" compares 10 with 5, and a plain "2" counts as
    // 2.0 and fails.
    if (*major != protocolMajor) return *major > protocolMajor;
    return minor >= protocolMinor;
}

}  // namespace kestrune::server
