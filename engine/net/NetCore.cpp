#include "engine/net/NetCore.h"

#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <string>

namespace engine::detail {
namespace {

// Holds the core for the world; being a world service, it is destroyed with the world.
class NetService final : public WorldSystem {
public:
    explicit NetService(World& world) : core(std::make_shared<NetCore>(world)) {}
    std::shared_ptr<NetCore> core;
};

}  // namespace

NetCore::NetCore(World& w) : world(w) {}

NetCore::~NetCore() {
    work.reset();
    ioc.stop();
    if (thread.joinable()) thread.join();
    // Pending handlers still hold some objects (and completions queued for the main thread others):
    // their sockets must go before the context they are bound to.
    for (auto& weak : objects)
        if (auto object = weak.lock()) object->Detach();
    objects.clear();
}

void NetCore::Adopt(const std::shared_ptr<NetIoObject>& object) {
    std::erase_if(objects, [](const std::weak_ptr<NetIoObject>& w) { return w.expired(); });
    objects.push_back(object);
    if (thread.joinable()) return;
    work.emplace(ioc.get_executor());
    thread = std::thread([this] {
        for (;;) {
            try {
                ioc.run();
                return;
            } catch (const std::exception& e) {
                // A handler that throws must not end the thread: every later completion would be lost.
                PostToMain([what = std::string(e.what())] { Log::Write("exception on the network thread: " + what); });
            }
        }
    });
    pthread_setname_np(thread.native_handle(), "net-io");
}

void NetCore::PostToMain(std::function<void()> fn) { world.Post(std::move(fn)); }

std::shared_ptr<NetCore> NetCoreOf(World& world) { return world.Service<NetService>().core; }

}  // namespace engine::detail
