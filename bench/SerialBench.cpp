// The settings store and the profile file: decoding and encoding in memory, and the whole file
// operations the game calls (every settings get reads the file, every set rewrites it).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/MyPlayerPrefs.h"

namespace {

using kestrune::PlayerPrefsData;
using kestrune::SaveData;

// Every catalogue weapon with attachments, every perk, clocks set: the largest profile the game makes.
SaveData FullProfile() {
    SaveData data;
    for (std::int32_t id : {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        data.weaponsUnlocked.Set(id, kestrune::ShopWeapon(id, {1, 2, 3, 4, 5}, {}));
    data.perksUnlocked = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    data.lastVideoWatchTime = 1766000000;
    data.lastDailySignin = 1766000000;
    data.consecutiveSigninDays = 7;
    data.money = 123456;
    data.xpLevel = 40;
    return data;
}

// 300 keys, as the touch-layout editor leaves them: an x and a y per control.
PlayerPrefsData Settings300() {
    PlayerPrefsData data;
    for (int i = 0; i < 150; ++i) {
        data.SetFloat("mobileui" + std::to_string(i) + "x", -200.0f + i);
        data.SetFloat("mobileui" + std::to_string(i) + "y", 1.0f / (i + 1));
    }
    return data;
}

class DataFolder {
public:
    DataFolder() {
        path = std::filesystem::temp_directory_path() / ("kestrune-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        engine::Platform::SetDataDir(path.string());
        engine::Log::SetEcho(false);
    }
    ~DataFolder() { std::filesystem::remove_all(path); }

private:
    std::filesystem::path path;
};

void ProfileDecode(benchmark::State& state) {
    const std::string bytes = FullProfile().Encode();
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::Decode(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(ProfileDecode);

void ProfileEncode(benchmark::State& state) {
    const SaveData data = FullProfile();
    for (auto _ : state) benchmark::DoNotOptimize(data.Encode());
}
BENCHMARK(ProfileEncode);

void ProfileLoadFile(benchmark::State& state) {
    DataFolder folder;
    kestrune::BinaryPlayerSave::SaveData(FullProfile());
    for (auto _ : state) benchmark::DoNotOptimize(kestrune::BinaryPlayerSave::LoadData());
}
BENCHMARK(ProfileLoadFile);

// Includes checking the old file, the temporary file, the flush to disk and the rename.
void ProfileSaveFile(benchmark::State& state) {
    DataFolder folder;
    const SaveData data = FullProfile();
    for (auto _ : state) benchmark::DoNotOptimize(kestrune::BinaryPlayerSave::SaveData(data));
}
BENCHMARK(ProfileSaveFile)->Unit(benchmark::kMicrosecond);

void Settings300Decode(benchmark::State& state) {
    const std::string bytes = Settings300().Encode();
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefsData::Decode(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(Settings300Decode);

void Settings300Encode(benchmark::State& state) {
    const PlayerPrefsData data = Settings300();
    for (auto _ : state) benchmark::DoNotOptimize(data.Encode());
}
BENCHMARK(Settings300Encode);

void Settings300GetFloat(benchmark::State& state) {
    DataFolder folder;
    kestrune::MyPlayerPrefs::SaveData(Settings300());
    for (auto _ : state) benchmark::DoNotOptimize(kestrune::MyPlayerPrefs::GetFloat("mobileui75y"));
}
BENCHMARK(Settings300GetFloat);

void Settings300SetFloat(benchmark::State& state) {
    DataFolder folder;
    kestrune::MyPlayerPrefs::SaveData(Settings300());
    float v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kestrune::MyPlayerPrefs::SetFloat("mobileui75y", v += 1));
}
BENCHMARK(Settings300SetFloat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
