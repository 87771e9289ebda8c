// libFuzzer target: an advertising service's answer as the advert reads it, and the same bytes as a
// unit id. Every input must end in an advert within its limits or an error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/platform/Adverts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto advert = engine::ParseAdvertAnswer(text);
    if (advert && (!(advert->duration >= 1 && advert->duration <= 60) || advert->title.size() > 200 ||
                   advert->text.size() > 1000 || advert->picture.size() > 64 || advert->rewardAmount < 0))
        std::abort();
    if (engine::IsAdvertUnitId(text) && (text.find('/') != std::string_view::npos || text == "..")) std::abort();
    return 0;
}
