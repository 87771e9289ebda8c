#pragma once

#include "engine/net/NetOperation.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class World;

struct HttpOptions {
    // The whole request: name lookup, connect, sending, and reading the reply.
    std::chrono::milliseconds timeout{10000};
    // A longer body fails the request.
    std::size_t maxBodyBytes = 1 << 20;
};

// Transport success: status Ok with any HTTP status code (a 404 is a reply, not a failure).
struct HttpResponse : NetResult {
    int statusCode = 0;
    std::string body;
};

// A plain GET of an http:// URL (no body, no headers beyond Host), completing on the main thread at
// the world's completion point. In a task: `HttpResponse r = co_await HttpGet(world, url);`.
[[nodiscard]] NetOperation<HttpResponse> HttpGet(World& world, std::string_view url, HttpOptions options = {});

// The callback form's handle. The callback runs on the main thread at a completion point unless the
// handle was cancelled or destroyed first, so a component keeps it as a field and is never called
// after its destruction.
class HttpRequest {
public:
    HttpRequest() = default;
    ~HttpRequest() { Cancel(); }
    HttpRequest(HttpRequest&& o) noexcept : pending(std::move(o.pending)) {}
    HttpRequest& operator=(HttpRequest&& o) noexcept {
        if (this != &o) {
            Cancel();
            pending = std::move(o.pending);
        }
        return *this;
    }
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Drops the callback (and its captures) now and abandons the request.
    void Cancel();
    bool isPending() const;

    struct Pending;  // shared with the request in flight

private:
    friend HttpRequest HttpGet(World&, std::string_view, std::function<void(const HttpResponse&)>, HttpOptions);
    explicit HttpRequest(std::shared_ptr<Pending> p) : pending(std::move(p)) {}
    std::shared_ptr<Pending> pending;
};

[[nodiscard]] HttpRequest HttpGet(World& world, std::string_view url, std::function<void(const HttpResponse&)> done,
                                  HttpOptions options = {});

}  // namespace engine
