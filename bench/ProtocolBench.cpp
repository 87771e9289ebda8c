// The wire library on its hot paths: a server reads a state line and writes a snapshot for each
// receiver every tick; a client writes its line and reads a snapshot every tick.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/Snapshot.h"
#include "protocol/StateLine.h"

namespace {

using namespace kestrune::protocol;

constexpr const char* tankLine =
    "1.5=2=3=350.5=12.25=4.5=1=3=0=516=1=1|40.5|3|7=0|-1=Ann: hi=0.1=0.2=0.3=1=2=45.25=-5.5";

void StateLineParse(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(ParseStateLine(tankLine));
}
BENCHMARK(StateLineParse);

void StateLineBuild(benchmark::State& st) {
    ClientState s;
    s.position[0] = 12.3459f;
    s.position[1] = 1.5f;
    s.position[2] = -3.25f;
    s.angles[0] = -10.54f;
    s.angles[1] = 270.259f;
    s.moving = true;
    s.weapon = 7;
    s.damage = {{3, 12.5f}};
    s.message = "Ann: hi";
    for (auto _ : st) benchmark::DoNotOptimize(BuildStateLine(s));
}
BENCHMARK(StateLineBuild);

// Seven others, one of them in a tank, and the receiver's own record: a full match.
SnapshotInput FullMatch() {
    SnapshotInput input;
    for (int i = 0; i < 7; ++i) {
        ClientState state;
        state.position[0] = 100.123 + i;
        state.angles[1] = 270.25;
        state.weapon = 7;
        if (i == 2) {
            state.vehicleState = VehicleState::Tank;
            state.vehicleValue1 = 45.25;
        }
        SnapshotRecord record;
        CopyStateToRecord(state, record);
        record.id = i * 2 + 1;
        record.name = "Player";
        record.hasShots = true;
        record.shotCount = 2;
        record.shotCode = 41;
        record.hasAttacker = true;
        record.attackerName = "Ann";
        record.attackerId = 2;
        input.others.push_back(record);
    }
    input.hasOwn = true;
    input.own.id = 2;
    input.own.name = "Ann";
    input.own.damage = 25;
    input.own.hasAttacker = true;
    input.own.attackerName = "Bob";
    input.own.attackerId = 10;
    input.feed = {"Bob killed Cid", "Ann: hi"};
    input.scores = {{-1, 4}, {-2, 6}, {2, 4}, {10, 6}};
    input.timer = 95;
    return input;
}

void SnapshotBuild8(benchmark::State& st) {
    const SnapshotInput input = FullMatch();
    std::string out;
    for (auto _ : st) {
        BuildSnapshot(input, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SnapshotBuild8);

void SnapshotParse8(benchmark::State& st) {
    std::string out;
    BuildSnapshot(FullMatch(), out);
    for (auto _ : st) benchmark::DoNotOptimize(ParseSnapshot(out));
}
BENCHMARK(SnapshotParse8);

}  // namespace

BENCHMARK_MAIN();
