/*
 * Turns JSON text into a ServerConfig laid over a base configuration supplied by the caller.
 * ParseConfig works in stages: it parses the text, checks keys and types against the Field tables
 * while collecting every fault with its line, then reads the values and tests their ranges,
 * stopping at the first bad one. The readers rely on the table check having run, as they iterate
 * lists and look inside objects without testing the type again. A setting missing from the text
 * keeps its base value, and a failure hands back only a message, never a half-filled
 * configuration.
 */
#include "server/ServerConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "protocol/Snapshot.h"

namespace kestrune::server {

ServerConfig DefaultConfig() {
    ServerConfig config;
    SetMatchCount(config, defaultMatchCount);
    return config;
}

// Keeps the matches already there and adds or drops entries at the end. New ones rotate through
// maps 0 to 4 by position, so seven matches built from an empty list get 0, 1, 2, 3, 4, 0, 1. A
// count of zero or less becomes 1.
void SetMatchCount(ServerConfig& config, int count) {
    count = std::clamp(count, 1, maxMatches);
    while (static_cast<int>(config.matches.size()) < count) {
        MatchConfig match;
        match.map = static_cast<int>(config.matches.size()) % 5;
        config.matches.push_back(match);
    }
    config.matches.resize(static_cast<std::size_t>(count));
}

namespace {

using nlohmann::json;

// Throws json::exception on a wrong type; ParseConfig turns that into an error. A whole-number
// setting takes only a whole number within its type: converting a fraction or a huge number
// would be undefined.
template <typename T>
void Read(const json& object, const char* key, T& target) {
    // A missing key is not an error: target keeps the value it came with, which is how defaults
    // survive.
    if (!object.contains(key)) return;
    const json& value = object.at(key);
    // The parser stores non-negative whole numbers as unsigned and negative ones as signed, so
    // each is compared in its own type before the cast. For an int, 4294967296 is refused instead
    // of wrapping to 0, and 1.0 is refused because it is stored as a floating-point number. bool
    // counts as integral in C++ and has to be sent to the other branch.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<T>::max())) ||
            (!value.is_number_unsigned() && (value.get<std::int64_t>() < std::int64_t(std::numeric_limits<T>::min()) ||
                                             value.get<std::int64_t>() > std::int64_t(std::numeric_limits<T>::max()))))
            throw std::out_of_range(std::string(key) + " must be a whole number in range");
        target = static_cast<T>(value.get<std::int64_t>());
    } else {
        target = value.get<T>();
    }
}

// The range test also covers the fallback, so a bad base value is refused even when the key is
// absent.
int Port(const json& object, const char* key, int fallback) {
    int port = fallback;
    Read(object, key, port);
    if (port < 0 || port > 65535) throw std::out_of_range(std::string(key) + " must be a port number 0-65535");
    return port;
}

// Writes straight into limits and may throw halfway, leaving some fields changed. That does no
// harm in ParseConfig, which fills its own copy and discards it on an exception.
void ReadLimits(const json& object, ConnectionLimits& limits) {
    Read(object, "web", limits.web);
    Read(object, "joiningPerMatch", limits.joiningPerMatch);
    Read(object, "perAddress", limits.perAddress);
    Read(object, "trusted", limits.trusted);
    if (object.contains("deadlines")) {
        const json& deadlines = object.at("deadlines");
        Read(deadlines, "request", limits.requestSeconds);
        Read(deadlines, "requestId", limits.requestIdSeconds);
        Read(deadlines, "firstState", limits.firstStateSeconds);
    }
    if (limits.web < 1 || limits.joiningPerMatch < 1 || limits.perAddress < 1)
        throw std::out_of_range("connections: web, joiningPerMatch and perAddress must be at least 1");
    // Stated as "not within the range" rather than "below or above", so that a NaN would be
    // refused too.
    for (double seconds : {limits.requestSeconds, limits.requestIdSeconds, limits.firstStateSeconds})
        if (!(seconds >= 0.1 && seconds <= 3600))
            throw std::out_of_range("connections: deadlines must be 0.1-3600 seconds");
}

// The keys a configuration may hold and the type each wants: anything else is a mistake worth
// stopping for, since a misspelt key would otherwise start the server on a default.
enum class Kind { Integer, Number, String, Object, Array, CountOrList };

// One permitted key of an object. The inner pointers refer to the constant tables below, which
// live as long as the program, so they are never freed or null-checked beyond "has no inner keys".
struct Field {
    std::string_view key;
    Kind kind;
    const std::vector<Field>* inner = nullptr;  // an object's keys, or each array entry's
};

// These tables and the Read calls in ParseConfig must change together. A key that is only read is
// rejected as unknown before the read happens; a key that is only listed is accepted and then
// silently has no effect. A nested table has to be declared above the one that points to it.
const std::vector<Field> matchFields = {
    {"port", Kind::Integer},         {"map", Kind::Integer},        {"mode", Kind::Integer},
    {"name", Kind::String},          {"tanks", Kind::Integer},      {"planes", Kind::Integer},
    {"publicAddress", Kind::String}, {"publicPort", Kind::Integer}, {"fillBots", Kind::Integer},
};
const std::vector<Field> serverFields = {{"address", Kind::String}, {"name", Kind::String}};
const std::vector<Field> noticeFields = {{"english", Kind::String}, {"chinese", Kind::String}};
const std::vector<Field> unitFields = {{"id", Kind::String}, {"kind", Kind::String}, {"duration", Kind::Number}};
const std::vector<Field> advertFields = {{"title", Kind::String},
                                         {"text", Kind::String},
                                         {"titleChinese", Kind::String},
                                         {"textChinese", Kind::String},
                                         {"picture", Kind::String}};
const std::vector<Field> advertsFields = {{"units", Kind::Array, &unitFields}, {"adverts", Kind::Array, &advertFields}};
const std::vector<Field> deadlineFields = {
    {"request", Kind::Number}, {"requestId", Kind::Number}, {"firstState", Kind::Number}};
const std::vector<Field> connectionFields = {{"web", Kind::Integer},
                                             {"joiningPerMatch", Kind::Integer},
                                             {"perAddress", Kind::Integer},
                                             {"trusted", Kind::Array},
                                             {"deadlines", Kind::Object, &deadlineFields}};
const std::vector<Field> rootFields = {
    {"listen", Kind::String},
    {"publicAddress", Kind::String},
    {"port", Kind::Integer},
    {"webPort", Kind::Integer},
    {"gameLength", Kind::Integer},
    {"countdownLength", Kind::Integer},
    {"playerCap", Kind::Integer},
    {"threads", Kind::Integer},
    {"matches", Kind::CountOrList, &matchFields},
    {"servers", Kind::Array, &serverFields},
    {"notices", Kind::Object, &noticeFields},
    {"adverts", Kind::Object, &advertsFields},
    {"connections", Kind::Object, &connectionFields},
    {"weapons", Kind::String},
    {"fillBots", Kind::Integer},
    {"maxBots", Kind::Integer},
    {"botClient", Kind::String},
    {"drainSeconds", Kind::Integer},
    {"adminListen", Kind::String},
    {"registry", Kind::String},
    {"region", Kind::Integer},
};

// Counts the insertions, deletions and replacements that turn a into b, ignoring ASCII case:
// "Port" to "port" is 0, "fillBot" to "fillBots" is 1, and "prot" to "port" is 2, as a swap counts
// as two replacements. One row is enough because each cell needs only its left, upper and
// upper-left neighbours.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the cell is overwritten, since the old value is the next column's
            // upper-left neighbour.
            std::size_t above = row[j];
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return "an integer";
        case Kind::Number:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Object:
            return "an object";
        case Kind::Array:
            return "a list";
        case Kind::CountOrList:
            return "an integer or a list";
    }
    return "a value";
}

// Whole numbers and fractions are both "a number" here, so 1.5 for a port reads "wants an integer,
// not a number".
std::string TypeText(const json& value) {
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_boolean()) return "true or false";
    if (value.is_null()) return "null";
    if (value.is_object()) return "an object";
    return "a list";
}

bool Fits(const json& value, Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return value.is_number_integer();
        // Whole numbers pass as well, so a duration may be written 5 or 5.0.
        case Kind::Number:
            return value.is_number();
        case Kind::String:
            return value.is_string();
        case Kind::Object:
            return value.is_object();
        case Kind::Array:
            return value.is_array();
        case Kind::CountOrList:
            return value.is_number_integer() || value.is_array();
    }
    return false;
}

// The line of the first place each key is written as a key, for the error messages (0 if not
// found), gathered in one pass over the text: a file with thousands of faulty keys must not be
// searched once per fault.
class KeyLines {
public:
    // Walks from string to string. One followed by a colon, after optional white space, is a key;
    // any other is a value and is skipped whole, so quotes or colons inside it cannot be mistaken
    // for structure. emplace ignores a key that is already stored, which keeps the first line.
    explicit KeyLines(std::string_view text) {
        std::size_t line = 1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') ++line;
            if (text[i] != '"') continue;
            // Only valid JSON gets here, so a string ends on its line.
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size()) break;
            std::size_t next = text.find_first_not_of(" \t\r\n", end + 1);
            if (next != std::string_view::npos && text[next] == ':')
                lines.emplace(std::string(text.substr(i + 1, end - i - 1)), line);
            // Resumes at the closing quote, so line breaks between it and the next token are still
            // counted by the loop.
            i = end;
        }
    }

    // Keys are stored as spelled in the text, so one written with escapes is not found and gives
    // 0. A key used in several objects, such as "name", gives its first line even when the fault
    // is in a later object.
    std::size_t operator()(const std::string& key) const {
        auto found = lines.find(key);
        return found == lines.end() ? 0 : found->second;
    }

private:
    std::unordered_map<std::string, std::size_t> lines;
};

// Carries the line separately from the text so that ParseConfig can sort by it. The member cannot
// be const, because std::sort assigns these objects.
class ConfigError : public std::runtime_error {
public:
    ConfigError(const std::string& what, std::size_t line) : std::runtime_error(what), line(line) {}
    std::size_t line;
};

// Every unknown key and wrong type of the file, so that one run names all of them.
void Check(const json& object, const std::vector<Field>& fields, const std::string& where, const KeyLines& lineOf,
           std::vector<ConfigError>& errors) {
    // Faults are added to errors and the loop goes on, so nothing is thrown here. The where prefix
    // grows with the nesting: a misspelt port in the third match is reported as "matches[2].prot".
    // Contents of an unknown or wrongly typed key are not examined.
    for (const auto& [key, value] : object.items()) {
        // A plain copy: clang 14 (the fuzz targets' compiler) cannot capture a structured binding.
        const std::string& name = key;
        auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == name; });
        if (field == fields.end()) {
            std::string message = "unknown key \"" + where + key + "\"";
            std::string_view best;
            std::size_t bestDistance = 3;  // a suggestion only for a near miss
            for (const Field& candidate : fields) {
                // The distance is at least the difference in length: skip what cannot come near.
                const std::size_t a = key.size(), b = candidate.key.size();
                if ((a > b ? a - b : b - a) >= bestDistance) continue;
                std::size_t distance = EditDistance(key, candidate.key);
                // The strict comparison lets the first listed key win a tie, and together with the
                // starting value of 3 limits suggestions to a distance of 2 or less.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = candidate.key;
                }
            }
            if (!best.empty()) message += " (did you mean \"" + std::string(best) + "\"?)";
            errors.emplace_back(message, lineOf(key));
            continue;
        }
        if (!Fits(value, field->kind)) {
            errors.emplace_back(
                "key \"" + where + key + "\" wants " + KindName(field->kind) + ", not " + TypeText(value), lineOf(key));
            continue;
        }
        // Lists without an inner table, such as "trusted", are checked only for being lists; their
        // entries are first looked at when Read converts them.
        if (!field->inner) continue;
        if (value.is_object()) Check(value, *field->inner, where + key + ".", lineOf, errors);
        // Separate from the object case because one table serves both shapes. A "matches" given as
        // a count is neither, so nothing below runs for it.
        if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string entry = where + key + "[" + std::to_string(i) + "]";
                if (!value[i].is_object())
                    errors.emplace_back("key \"" + entry + "\" wants an object", lineOf(key));
                else
                    Check(value[i], *field->inner, entry + ".", lineOf, errors);
            }
        }
    }
}

std::string WithLine(const std::string& message, std::size_t line) {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

}  // namespace

// A returned std::string is the error and a returned ServerConfig the success. config is taken by
// value, so it holds the caller's defaults and can be altered freely until one of the two is
// returned.
ConfigResult ParseConfig(std::string_view text, ServerConfig config) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        std::size_t at = std::min(error.byte, text.size());
        std::size_t line = 1 + static_cast<std::size_t>(
                                   std::count(text.begin(), text.begin() + static_cast<long>(at ? at - 1 : 0), '\n'));
        return WithLine("not valid JSON", line);
    } catch (const json::exception& error) {
        // A number too large for a double ("1e999") ends the parse with an out-of-range error.
        return std::string("not valid JSON: ") + error.what();
    }
    if (!root.is_object()) return std::string("not a JSON object");
    std::vector<ConfigError> errors;
    // Needs a successful parse first, since KeyLines assumes well-formed strings.
    Check(root, rootFields, "", KeyLines(text), errors);
    if (!errors.empty()) {
        // Check visits keys in the json object's sorted order, not in file order, so the faults
        // are put back in the order of the text. Those without a known line carry 0 and come
        // first.
        std::sort(errors.begin(), errors.end(),
                  [](const ConfigError& a, const ConfigError& b) { return a.line < b.line; });
        std::string message;
        for (const ConfigError& error : errors) {
            if (!message.empty()) message += "; ";
            message += WithLine(error.what(), error.line);
        }
        return message;
    }
    // Keys and types have been checked by now; what can still throw is a number out of range or a
    // value that fails conversion.
    try {
        Read(root, "listen", config.listen);
        Read(root, "publicAddress", config.publicAddress);
        config.firstPort = Port(root, "port", config.firstPort);
        config.webPort = Port(root, "webPort", config.webPort);
        Read(root, "gameLength", config.gameSeconds);
        Read(root, "countdownLength", config.countdownSeconds);
        Read(root, "playerCap", config.playerCap);
        Read(root, "threads", config.threads);
        Read(root, "drainSeconds", config.drainSeconds);
        Read(root, "adminListen", config.adminListen);
        // Applied whether or not the key was present, so an "off" in the base configuration is
        // translated as well.
        config.adminListen = AdminListenSetting(config.adminListen);
        Read(root, "registry", config.registry);
        Read(root, "region", config.region);
        if (root.contains("matches")) {
            const json& list = root.at("matches");
            // A count adjusts the base list and is clamped, so 0 quietly becomes 1. A list
            // replaces the base matches completely, and an empty or overlong one is refused.
            if (list.is_number_integer()) {
                int count = 0;
                Read(root, "matches", count);
                SetMatchCount(config, count);
            } else {
                config.matches.clear();
                for (const json& entry : list) {
                    MatchConfig match;
                    // -1 records that no port was given, which keeps it apart from an explicit 0;
                    // Port itself would refuse -1.
                    match.port = entry.contains("port") ? Port(entry, "port", 0) : -1;
                    Read(entry, "map", match.map);
                    Read(entry, "mode", match.mode);
                    Read(entry, "name", match.name);
                    Read(entry, "tanks", match.tanks);
                    Read(entry, "planes", match.planes);
                    Read(entry, "publicAddress", match.publicAddress);
                    match.publicPort = Port(entry, "publicPort", 0);
                    Read(entry, "fillBots", match.fillBots);
                    // Here -1 passes as well, unlike in the top-level fillBots check further down,
                    // which starts at 0.
                    if (match.fillBots < -1 || match.fillBots > protocol::maxPlayersPerMatch)
                        throw std::out_of_range("fillBots must be 0-" + std::to_string(protocol::maxPlayersPerMatch));
                    if (match.map < 0 || match.map > 4) throw std::out_of_range("map must be 0-4");
                    if (match.mode < 0 || match.mode > 1) throw std::out_of_range("mode must be 0 or 1");
                    config.matches.push_back(match);
                }
                // The message spells out its bounds as text, so a change to maxMatches has to be
                // made there too.
                if (config.matches.empty() || config.matches.size() > maxMatches)
                    throw std::out_of_range("matches must list 1-1024 matches");
            }
        }
        if (root.contains("servers")) {
            // A present list replaces the base servers, so an empty one removes them all.
            config.servers.clear();
            for (const json& entry : root.at("servers")) {
                ListedServer server;
                Read(entry, "address", server.address);
                Read(entry, "name", server.name);
                if (server.address.empty()) throw std::out_of_range("every listed server needs an address");
                config.servers.push_back(server);
            }
        }
        if (root.contains("notices")) {
            // The two languages are independent: giving one leaves the other at its base value.
            const json& notices = root.at("notices");
            Read(notices, "english", config.noticeEnglish);
            Read(notices, "chinese", config.noticeChinese);
        }
        if (root.contains("adverts")) ReadAdverts(root.at("adverts"), config.adverts);
        if (root.contains("connections")) ReadLimits(root.at("connections"), config.connections);
        Read(root, "weapons", config.weapons);
        Read(root, "fillBots", config.fillBots);
        Read(root, "maxBots", config.maxBots);
        Read(root, "botClient", config.botClient);
        if (config.fillBots < 0 || config.fillBots > protocol::maxPlayersPerMatch)
            throw std::out_of_range("fillBots must be 0-" + std::to_string(protocol::maxPlayersPerMatch));
        if (config.maxBots < 0 || config.maxBots > 64) throw std::out_of_range("maxBots must be 0-64");
    } catch (const std::exception& error) {
        // Covers both the json library's conversion errors and the out_of_range thrown by the
        // readers; only the first such fault is reported.
        return std::string(error.what());
    }
    // These tests look at the finished configuration, not at the text, so an unsuitable value from
    // the base is refused too. Each names the key as written in the file, which differs from the
    // field name for gameLength and countdownLength.
    if (config.gameSeconds < 10 || config.gameSeconds > 3600) return std::string("gameLength must be 10-3600 seconds");
    if (config.countdownSeconds < 1 || config.countdownSeconds > 600)
        return std::string("countdownLength must be 1-600 seconds");
    if (config.playerCap < 1) return std::string("playerCap must be at least 1");
    if (config.drainSeconds < 0 || config.drainSeconds > 3600) return std::string("drainSeconds must be 0-3600");
    if (config.region < 0 || config.region > 2) return std::string("region must be 0, 1 or 2");
    if (config.threads < 0 || config.threads > 256) return std::string("threads must be 0-256");
    return config;
}

// Only the exact lower-case "off" is translated; other text, including an empty one, is returned
// unchanged, so applying this twice does no harm.
std::string AdminListenSetting(const std::string& text) { return text == "off" ? std::string() : text; }

}  // namespace kestrune::server
