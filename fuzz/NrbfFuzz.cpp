// libFuzzer target: the settings and profile readers on arbitrary bytes. Every input must end in a
// value or an error; a crash, a hang, a sanitizer report or a huge allocation is a bug.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/serial/NrbfReader.h"
#include "engine/serial/NrbfWriter.h"
#include "src/profile/BinaryData.h"
#include "src/profile/PlayerPrefsData.h"
#include "src/profile/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto document = engine::ReadNrbf(bytes);
    if (!document) return 0;

    // The record mappers walk the graph by shape, so cycles and wrong kinds must stop them.
    if (auto prefs = kestrune::PlayerPrefsData::FromDocument(*document)) (void)prefs->Encode();
    if (auto save = kestrune::SaveData::FromDocument(*document)) (void)save->Encode();
    if (auto legacy = kestrune::BinaryData::FromDocument(*document)) (void)legacy->Encode();

    // Whatever the reader accepts, the writer must be able to write, and the result must read.
    const std::string again = engine::WriteNrbf(*document);
    (void)engine::ReadNrbf(again);
    return 0;
}
