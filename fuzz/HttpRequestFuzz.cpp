// libFuzzer target: the game server's HTTP request handling on arbitrary bytes, as its sockets
// read them: one request after another on a kept-alive connection, under the server's own limits,
// then the parts of a request the server acts on (the connect path, an advert unit).

// clang-format off
#include <utility>
// clang-format on

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/protocol/ConnectPath.h"
#include "server/protocol/HouseAdverts.h"

namespace http = boost::beast::http;
using namespace kestrune::server;

namespace {
// The server's limits (GameServer.h), repeated here so the target builds without the sockets.
constexpr std::size_t maxHeaderBytes = 8 * 1024;
constexpr std::size_t maxBodyBytes = 4 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AdvertConfig adverts = DefaultAdverts();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int request = 0; request < 8 && !input.empty(); ++request) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(maxHeaderBytes);
        parser.body_limit(maxBodyBytes);
        parser.eager(true);
        boost::system::error_code ec;
        std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), ec);
        if (!ec && !parser.is_done()) parser.put_eof(ec);
        if (used > input.size()) std::abort();
        if (ec || !parser.is_done()) return 0;
        input.remove_prefix(used);
        const auto& message = parser.get();
        std::string target(message.target());
        if (message.body().size() > maxBodyBytes) std::abort();
        (void)ParseConnectPath(target);
        std::string path = target.substr(0, target.find_first_of("?#"));
        if (path.rfind("/ads/", 0) == 0) (void)AdvertAnswer(adverts, std::string_view(path).substr(5), 1);
    }
    return 0;
}
