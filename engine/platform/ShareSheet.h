#pragma once

#include <functional>
#include <string>

namespace engine {

// What the share sheet reports once it closes: how it ended and the target the player chose.
struct ShareResult {
    std::string result;
    std::string target;
};

// The platform's share sheet (share a file with a subject and a text). A desktop computer has none:
// the default form reports "not available" at once and shares nothing.
class ShareSheet {
public:
    using Done = std::function<void(const ShareResult&)>;
    static void Share(const std::string& file, const std::string& subject, const std::string& text, Done done);
    // Tests and other platforms put their own sheet here; an empty function restores the default.
    static void SetSheet(std::function<void(const std::string&, const std::string&, const std::string&, Done)> sheet);
};

}  // namespace engine
