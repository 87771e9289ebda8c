#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kestrune::server {

struct HttpAnswer {
    int status = 0;
    std::string body;
};

// One HTTP/1.1 request to a local service (the fleet's SDK sidecar); nullopt when it cannot be
// reached or does not answer within `timeout`.
std::optional<HttpAnswer> HttpCall(const std::string& host, int port, const std::string& method,
                                   const std::string& target, const std::string& body,
                                   std::chrono::milliseconds timeout);

}  // namespace kestrune::server
