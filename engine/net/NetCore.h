#pragma once
// Internal to engine/net: the one I/O thread of a world. Included only by the net sources, so that
// Asio stays out of every other translation unit.

#include <utility>  // before Boost: Asio needs std::exchange under g++ 12 in C++20

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class World;
}

namespace engine::detail {

// Something that owns Asio objects bound to the I/O context.
class NetIoObject {
public:
    virtual ~NetIoObject() = default;
    // Main thread, once the I/O thread has stopped for good: destroy every Asio object now, while the
    // context still exists. Whoever still holds the object afterwards sees it as shut down.
    virtual void Detach() = 0;
};

// Owned by the world (through a world service): lives exactly as long as the world's network use,
// and joins its thread before the world goes. Objects hold it weakly; only the main thread ever holds
// it strongly, so it is always destroyed there.
class NetCore {
public:
    explicit NetCore(World& world);
    ~NetCore();
    NetCore(const NetCore&) = delete;
    NetCore& operator=(const NetCore&) = delete;

    boost::asio::io_context& context() { return ioc; }

    // Main thread: starts the I/O thread on first use and remembers the object for shutdown.
    void Adopt(const std::shared_ptr<NetIoObject>& object);
    // Any thread: fn runs on the main thread at the world's next completion point.
    void PostToMain(std::function<void()> fn);
    template <class F>
    void PostToIo(F&& fn) {
        boost::asio::post(ioc, std::forward<F>(fn));
    }

private:
    World& world;
    boost::asio::io_context ioc{1};  // declared first: destroyed after the thread has joined
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::thread thread;
    std::vector<std::weak_ptr<NetIoObject>> objects;
};

// I/O thread: connects stream to host:port and calls done(error_code). Addresses written as IP
// literals skip the resolver, whose lookups run on a helper thread of Asio's own.
template <class Stream, class Handler>
void ConnectTo(boost::asio::ip::tcp::resolver& resolver, Stream& stream, const std::string& host, std::uint16_t port,
               Handler done) {
    using boost::asio::ip::tcp;
    boost::system::error_code notLiteral;
    boost::asio::ip::address address = boost::asio::ip::make_address(host, notLiteral);
    if (!notLiteral) {
        stream.async_connect(tcp::endpoint(address, port), [done](boost::system::error_code ec) mutable { done(ec); });
        return;
    }
    resolver.async_resolve(host, std::to_string(port),
                           [&stream, done](boost::system::error_code ec, tcp::resolver::results_type results) mutable {
                               if (ec) return done(ec);
                               stream.async_connect(results, [done](boost::system::error_code ec2,
                                                                    const tcp::endpoint&) mutable { done(ec2); });
                           });
}

// The world's core, made (without a thread) on first call.
std::shared_ptr<NetCore> NetCoreOf(World& world);

}  // namespace engine::detail
