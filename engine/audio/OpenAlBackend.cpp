#include "engine/audio/AudioBackend.h"

namespace engine {

std::unique_ptr<AudioBackend> CreateOpenAlBackend(const std::string&, std::string* error) {
    if (error) *error = "not built";
    return nullptr;
}

}  // namespace engine
