/*
 * Passes share requests to a replaceable sheet function, or answers them itself when none is set.
 */
#include "engine/platform/ShareSheet.h"

namespace engine {

namespace {
std::function<void(const std::string&, const std::string&, const std::string&, ShareSheet::Done)>& Sheet() {
    static std::function<void(const std::string&, const std::string&, const std::string&, ShareSheet::Done)> sheet;
    return sheet;
}
}  // namespace

void ShareSheet::Share(const std::string& file, const std::string& subject, const std::string& text, Done done) {
    if (Sheet()) return Sheet()(file, subject, text, std::move(done));
    // Calls back before Share returns, so callers must be ready for the result at once. An empty
    // callback is allowed here.
    if (done) done({"not available", "none"});
}

void ShareSheet::SetSheet(std::function<void(const std::string&, const std::string&, const std::string&, Done)> sheet) {
    Sheet() = std::move(sheet);
}

}  // namespace engine
