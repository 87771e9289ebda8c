// Compares two run summaries, all but the wall time; prints what differs. Exit 0 when the same.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {
bool Load(const char* path, nlohmann::json& out) {
    std::ifstream in(path);
    out = nlohmann::json::parse(in, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        std::fprintf(stderr, "%s: not a JSON summary\n", path);
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    // Without --any-scene both runs must have ended in a match with players: two summaries of
    // runs that never started would agree and prove nothing.
    const bool anyScene = argc == 4 && std::string(argv[3]) == "--any-scene";
    if (argc != 3 && !anyScene) {
        std::fputs("usage: summary_compare A.json B.json [--any-scene]\n", stderr);
        return 2;
    }
    nlohmann::json a, b;
    if (!Load(argv[1], a) || !Load(argv[2], b)) return 1;
    if (!anyScene && (!a.contains("match") || a["match"].is_null() || a["match"]["players"].empty())) {
        std::fprintf(stderr, "%s: the run ended outside a match\n", argv[1]);
        return 1;
    }
    for (const char* timing : {"wallSeconds", "firstFrameClock"}) {
        a.erase(timing);
        b.erase(timing);
    }
    if (a == b) return 0;
    // Every difference, with both values: a replay that drifts shows where.
    for (const auto& op : nlohmann::json::diff(a, b)) {
        const std::string path = op.value("path", "");
        const nlohmann::json::json_pointer ptr(path);
        std::fprintf(stderr, "differs at %s: %s vs %s\n", path.c_str(),
                     a.contains(ptr) ? a[ptr].dump().c_str() : "(none)",
                     b.contains(ptr) ? b[ptr].dump().c_str() : "(none)");
    }
    return 1;
}
