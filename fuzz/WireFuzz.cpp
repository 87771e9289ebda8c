// libFuzzer target: a server message as the receive hands it over, through classification, the id
// message and snapshot parsers and the plan of applying a snapshot to a small match; and the same bytes
// as a server address from a server list. Every input must end in a value or a logged error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "protocol/Messages.h"
#include "protocol/Snapshot.h"
#include "protocol/StateLine.h"
#include "protocol/WireNumbers.h"
#include "src/match/SnapshotPlan.h"
#include "src/profile/ConnectUrl.h"

namespace {

using namespace kestrune;
using namespace kestrune::protocol;

MatchModel SmallMatch() {
    MatchModel model;
    model.playerId = 2;
    model.playerName = "Ann";
    model.gameTimer = -3;
    model.local.health = 100;
    model.local.vehicleHealth = 50;
    model.players[10] = {};
    model.players[11] = {MatchModel::Riding::Tank, false};
    model.players[12] = {MatchModel::Riding::Plane, false};
    model.tankCount = 2;
    model.airplaneCount = 1;
    model.weaponCount = 17;
    return model;
}

// Whatever the wire gave, the numbers this client writes back must be in the grammar and read again.
void CheckWrittenNumber(float value) {
    const std::string text = FormatDecimal(value);
    if (text.find_first_not_of("-.0123456789") != std::string::npos || !ParseFloat(text)) std::abort();
}

// A line built from what a snapshot carried has the field count of its vehicle and is read by the
// server's parser.
void CheckRecordsWriteBack(const ParsedSnapshot& snapshot) {
    for (const SnapshotRecord& r : snapshot.records) {
        ClientState state;
        for (int i = 0; i < 3; ++i) {
            state.position[i] = r.position[i];
            state.angles[i] = r.angles[i];
        }
        state.damage.push_back({r.attackerId, r.damage});
        state.message = r.name;
        state.spine = r.spine;
        state.vehicleState = r.vehicleState == 1 ? VehicleState::Tank : VehicleState::OnFoot;
        state.vehicleValue1 = r.vehicleValue1;
        const std::string line = BuildStateLine(state);
        std::size_t fields = 1;
        for (char c : line) fields += c == '=';
        if (fields != (r.vehicleState == 1 ? 21u : 18u)) std::abort();
        if (!ParseStateLine(line)) std::abort();
        CheckWrittenNumber(static_cast<float>(r.position[0]));
        CheckWrittenNumber(static_cast<float>(r.damage));
        CheckWrittenNumber(FormatFloat(static_cast<float>(r.angles[1]), 2));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::Log::SetEcho(false), true);
    (void)quiet;
    const std::string_view message(reinterpret_cast<const char*>(data), size);

    switch (ClassifyServerMessage(message)) {
        case ServerMessageKind::IdMessage:
            (void)ParseIdMessage(message);
            break;
        case ServerMessageKind::InvalidFormat:
            break;
        case ServerMessageKind::Snapshot: {
            const SnapshotParse parsed = ParseSnapshot(message);
            CheckRecordsWriteBack(parsed.snapshot);
            if (parsed.snapshot.timer) (void)TimerText(*parsed.snapshot.timer);
            // Twice on one match: the second pass meets the riders and players the first one made.
            MatchModel model = SmallMatch();
            (void)UpdatePlayersPlan(message, model);
            (void)UpdatePlayersPlan(message, model);
            break;
        }
    }
    engine::Log::Clear();

    // An address that is accepted is written back exactly as given, so nothing was added to it.
    if (auto address = ParseServerAddress(message)) {
        if (address->ToString() != message) std::abort();
        (void)BuildConnectUrl(message, message, 1);
    }
    const std::string segment = PercentEncodeSegment(message);
    if (segment.find_first_of("/?#") != std::string::npos) std::abort();
    return 0;
}
