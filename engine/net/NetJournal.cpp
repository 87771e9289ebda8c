/*
 * Records network results frame by frame and feeds them back to waiting operations in a replay.
 * When recording, Record gathers events and TakeFrame drains them into bytes. In a replay, Expect
 * registers a completion, and Deliver decodes a frame and posts Complete, which matches events by
 * socket and operation.
 */
#include "engine/net/NetJournal.h"

#include "engine/log/Log.h"

namespace engine {

namespace {

const char* OpName(NetJournal::Op op) {
    switch (op) {
        case NetJournal::Op::Connect:
            return "connect";
        case NetJournal::Op::Send:
            return "send";
        case NetJournal::Op::Receive:
            return "receive";
        case NetJournal::Op::Close:
            return "close";
    }
    return "?";
}

}  // namespace

void NetJournal::Record(Event event) {
    if (current == Mode::Record) recorded.push_back(std::move(event));
}

std::string NetJournal::TakeFrame() {
    if (recorded.empty()) return {};
    std::string bytes = Encode(recorded);
    recorded.clear();
    return bytes;
}

void NetJournal::Expect(std::uint32_t socket, Op op, std::function<void(const Event&)> complete) {
    // One completion per socket and operation: a second Expect replaces the first.
    waiting[{socket, op}] = std::move(complete);
}

void NetJournal::Deliver(std::string_view frame) {
    if (frame.empty()) return;
    std::vector<Event> events;
    std::string why;
    if (!Decode(frame, events, why)) {
        ++missed;
        Log::Write("the replay's network record is damaged: " + why);
        return;
    }
    // At the completion point, where the recorded results arrived.
    world.Post([this, events = std::move(events)] { Complete(events); });
}

void NetJournal::Complete(const std::vector<Event>& events) {
    for (const Event& e : events) {
        auto it = waiting.find({e.socket, e.op});
        if (it == waiting.end()) {
            // Every miss is counted but only the first is logged here; a damaged frame counts too.
            if (missed++ == 0)
                Log::Write("the replay has left the recorded run: a " + std::string(OpName(e.op)) +
                           " result of socket " + std::to_string(e.socket) + " finds no operation waiting for it");
            continue;
        }
        // Taken out and erased before the call, or the erase could remove an entry the callback
        // has just registered under the same key.
        auto complete = std::move(it->second);
        waiting.erase(it);
        // Completing resumes the waiting task at once, which may start the socket's next operation.
        complete(e);
    }
}

}  // namespace engine
