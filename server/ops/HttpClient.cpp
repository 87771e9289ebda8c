// Boost 1.74's Asio needs <utility> before it with g++ 12 in C++20.
// clang-format off
#include <utility>
// clang-format on

#include "server/ops/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrune::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Blocks the caller until the exchange ends or time runs out. The handlers capture locals by
// reference, which holds because they run only inside run_for below, on this thread.
std::optional<HttpAnswer> HttpCall(const std::string& host, int port, const std::string& method,
                                   const std::string& target, const std::string& body,
                                   std::chrono::milliseconds timeout) {
    // Asynchronous calls run to completion here, so that the stream's time-out bounds every step.
    asio::io_context ioc{1};
    beast::tcp_stream stream(ioc);
    tcp::resolver resolver(ioc);
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, host + ":" + std::to_string(port));
    request.set(http::field::user_agent, "kestrune-server");
    request.set(http::field::content_type, "application/json");
    request.keep_alive(false);
    request.body() = body;
    // Sets Content-Length from the body, so the body has to be assigned first.
    request.prepare_payload();
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // An answer body over 1 MiB fails the read and gives nullopt.
    parser.body_limit(1 << 20);
    std::optional<HttpAnswer> answer;

    // Set before the lookup, so the time spent there counts too. The deadline acts on the stream's
    // connect, write and read; the lookup is bounded by run_for.
    stream.expires_after(timeout);
    resolver.async_resolve(host, std::to_string(port), [&](beast::error_code ec, tcp::resolver::results_type found) {
        if (ec) return;
        stream.async_connect(found, [&](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return;
            http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
                if (ec) return;
                http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
                    if (ec) return;
                    // Any complete answer counts, a 500 included; judging the status is left to
                    // the caller.
                    answer = HttpAnswer{static_cast<int>(parser.get().result_int()), parser.get().body()};
                });
            });
        });
    });
    // Returns early once no work is left, as when a step fails and starts no other. The extra 100
    // ms lets the stream's own time-out finish first.
    ioc.run_for(timeout + std::chrono::milliseconds(100));
    return answer;
}

}  // namespace kestrune::server
