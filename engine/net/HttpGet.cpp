#include "engine/net/Http.h"

#include "engine/net/NetCore.h"  // first of the Boost includes: it brings <utility> ahead of them
#include "engine/net/Url.h"
#include "engine/scene/World.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

namespace engine {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using OpState = detail::NetOperationState<HttpResponse>;

HttpResponse Failure(std::string why) {
    HttpResponse r;
    r.status = NetStatus::Error;
    r.error = std::move(why);
    return r;
}

// One request in flight. Its Io is touched only on the I/O thread (and by Detach once it stopped).
class HttpExchange final : public detail::NetIoObject, public std::enable_shared_from_this<HttpExchange> {
public:
    struct Io {
        explicit Io(asio::io_context& ioc) : resolver(ioc), stream(ioc), timer(ioc) {}
        tcp::resolver resolver;
        beast::tcp_stream stream;
        asio::steady_timer timer;
    };

    HttpExchange(detail::NetCore& c, Url u, HttpOptions o, std::function<void(HttpResponse)> d)
        : core(&c), url(std::move(u)), options(o), done(std::move(d)), io(std::make_unique<Io>(c.context())) {}

    void Detach() override { io.reset(); }

    void Start() {
        request.method(http::verb::get);
        request.target(url.target);
        request.version(11);
        request.set(http::field::host, url.HostHeader());
        parser.body_limit(options.maxBodyBytes);
        io->timer.expires_after(options.timeout);
        io->timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->finished) return;
            self->timedOut = true;
            self->Abort();
        });
        detail::ConnectTo(
            io->resolver, io->stream, url.host, url.port, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->End(ec);
                http::async_write(self->io->stream, self->request, [self](beast::error_code ec2, std::size_t) {
                    if (ec2) return self->End(ec2);
                    http::async_read_header(self->io->stream, self->buffer, self->parser,
                                            [self](beast::error_code ec3, std::size_t) {
                                                if (ec3) return self->End(ec3);
                                                self->ReadBody();
                                            });
                });
            });
    }

    // With Boost 1.74, http::async_read over a parser let a body past the parser's body_limit through
    // (measured: 5000 bytes under a limit of 1000). The header is read first and the body piecewise,
    // with the size checked here too: against Content-Length up front, and after every read for
    // bodies of unknown length, which then overshoot by at most one read.
    void ReadBody() {
        const auto& length = parser.content_length();
        if ((length && *length > options.maxBodyBytes) || parser.get().body().size() > options.maxBodyBytes)
            return End(http::error::body_limit);
        if (parser.is_done()) return End({});
        http::async_read_some(io->stream, buffer, parser,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->End(ec);
                                  self->ReadBody();
                              });
    }

    // I/O thread: stops whatever step is pending; its handler then ends the exchange.
    void Abort() {
        if (finished) return;
        io->resolver.cancel();
        io->stream.close();
    }
    void Cancel() {
        cancelled = true;
        Abort();
    }

private:
    void End(beast::error_code ec) {
        if (finished) return;
        finished = true;
        io->timer.cancel();
        HttpResponse response;
        if (timedOut)
            response = Failure("request timed out");
        else if (cancelled)
            response = Failure("request cancelled");
        else if (ec == http::error::body_limit)
            response = Failure("body too large (more than " + std::to_string(options.maxBodyBytes) + " bytes)");
        else if (ec)
            response = Failure(ec.message());
        else {
            response.statusCode = static_cast<int>(parser.get().result_int());
            response.body = std::move(parser.get().body());
        }
        beast::error_code ignored;
        io->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        io->stream.socket().close(ignored);
        core->PostToMain(
            [done = std::move(done), response = std::move(response)]() mutable { done(std::move(response)); });
    }

    detail::NetCore* core;
    Url url;
    HttpOptions options;
    std::function<void(HttpResponse)> done;  // posted to the main thread, never run here
    std::unique_ptr<Io> io;
    http::request<http::empty_body> request;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    bool finished = false;
    bool timedOut = false;
    bool cancelled = false;
};

// Main thread: starts the exchange, or reports at the completion point why it cannot start.
std::shared_ptr<HttpExchange> Begin(World& world, std::string_view text, HttpOptions options,
                                    std::function<void(HttpResponse)> done) {
    std::shared_ptr<detail::NetCore> core = detail::NetCoreOf(world);
    UrlResult parsed = ParseUrl(text);
    std::string why;
    if (!parsed)
        why = parsed.error;
    else if (parsed.url->scheme != "http")
        why = "invalid URL: a GET address starts with http://";
    if (!why.empty()) {
        core->PostToMain([done = std::move(done), r = Failure(why)]() mutable { done(std::move(r)); });
        return nullptr;
    }
    auto exchange = std::make_shared<HttpExchange>(*core, std::move(*parsed.url), options, std::move(done));
    core->Adopt(exchange);
    core->PostToIo([exchange] { exchange->Start(); });
    return exchange;
}

}  // namespace

NetOperation<HttpResponse> HttpGet(World& world, std::string_view url, HttpOptions options) {
    auto op = std::make_shared<OpState>();
    (void)Begin(world, url, options, [op](HttpResponse r) { op->Complete(std::move(r)); });
    return NetOperation<HttpResponse>(op);
}

struct HttpRequest::Pending {
    std::function<void(const HttpResponse&)> callback;  // main thread; emptied by Cancel
    std::weak_ptr<HttpExchange> exchange;
    std::weak_ptr<detail::NetCore> core;
};

HttpRequest HttpGet(World& world, std::string_view url, std::function<void(const HttpResponse&)> done,
                    HttpOptions options) {
    auto pending = std::make_shared<HttpRequest::Pending>();
    pending->callback = std::move(done);
    pending->core = detail::NetCoreOf(world);
    // The exchange holds the handle's state weakly: a cancelled or destroyed handle is not kept alive
    // by its request, and its callback never runs.
    std::weak_ptr<HttpRequest::Pending> weak = pending;
    pending->exchange = Begin(world, url, options, [weak](HttpResponse r) {
        auto p = weak.lock();
        if (!p || !p->callback) return;
        auto callback = std::move(p->callback);
        p->callback = nullptr;
        callback(r);
    });
    return HttpRequest(pending);
}

void HttpRequest::Cancel() {
    if (!pending) return;
    pending->callback = nullptr;
    auto core = pending->core.lock();
    auto exchange = pending->exchange.lock();
    if (core && exchange) core->PostToIo([exchange] { exchange->Cancel(); });
    pending.reset();
}

bool HttpRequest::isPending() const { return pending && pending->callback; }

}  // namespace engine
