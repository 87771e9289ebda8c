// libFuzzer target: the input script reader (scripts are handed around with bug reports). Every
// input must end in events or a reason naming the file and line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/input/InputScript.h"
#include "engine/scene/World.h"

// The reader names keys through Input.cpp, whose live-input half reaches for the current world;
// nothing here reads live input, so the world is left out of the build.
engine::World* engine::World::current() { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::InputScriptResult parsed = engine::ParseInputScript(text, "fuzz.txt");
    if (!parsed && parsed.error.rfind("fuzz.txt:", 0) != 0) std::abort();
    if (parsed) (void)parsed.script->FirstScreenshot();
    return 0;
}
