/*
 * Reads a text script of timed input events, one per line, into a list of ScriptEvent values. The
 * loader reads the file and hands its text to the parser, which splits each line into words, lets
 * a LineParser fill in one event from them, and then checks that times do not run backwards.
 * Errors travel as plain strings, empty meaning success, until the parser adds the file name and
 * line number. The first bad line ends the parse, and no partial script is returned.
 */
#include "engine/input/InputScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace engine {

namespace {

// Splits a line into words; a double-quoted word may hold spaces and escapes.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    // A quote or # is special only where a word starts: a"b and a#b are single words, while "a"b
    // gives two, because the closing quote ends the word without a space. Quoted empty text still
    // yields an empty word, which the event branches have to judge.
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                // A backslash as the last character leaves `closed` false, so it is reported as
                // text that is not closed.
                if (i >= line.size()) break;
                switch (const char e = line[i++]) {
                    case 'n':
                        word += '\n';
                        break;
                    case 'b':
                        word += '\b';
                        break;
                    case 't':
                        word += '\t';
                        break;
                    case '"':
                        word += '"';
                        break;
                    case '\\':
                        word += '\\';
                        break;
                    default:
                        error = std::string("unknown escape \\") + e + " in quoted text";
                        return false;
                }
            }
            if (!closed) {
                error = "quoted text is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The whole word must be a number, so 12x fails because parsing stops before the end. from_chars
// uses a decimal point whatever the locale, and it also reads inf and nan, which the isfinite test
// turns away.
bool ParseNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

bool ParseInt(std::string_view s, long& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

int ButtonFromName(std::string_view s) {
    if (s == "left") return 0;
    if (s == "right") return 1;
    if (s == "middle") return 2;
    return -1;
}

constexpr int maxFingers = 10;

class LineParser {
public:
    LineParser(std::vector<std::string> words, ScriptEvent& e) : w(std::move(words)), e(e) {}

    // Returns the reason the line is wrong, or empty.
    std::string Parse() {
        if (w.size() < 2) return "expected a time and an event";
        if (auto why = Time(w[0]); !why.empty()) return why;
        const std::string& name = w[1];
        // Index of the next unread word. The branches test Left before they read and move `at`
        // past what they used, so it stays within the list and the check after the branches can
        // report leftover words.
        at = 2;
        using K = ScriptEvent::Kind;
        if (name == "down" || name == "up" || name == "press") {
            e.kind = name == "down" ? K::KeyDown : name == "up" ? K::KeyUp : K::KeyPress;
            if (!Left(1)) return name + " takes one key name";
            e.key = KeyCodeFromName(w[at]);
            if (e.key == KeyCode::None) return "unknown key name \"" + w[at] + "\"";
            ++at;
        } else if (name == "move") {
            e.kind = K::Move;
            if (!Left(2) || !Pair(e.value)) return "move takes DX DY in pixels";
        } else if (name == "pointer") {
            e.kind = K::Pointer;
            // Left has to be tested first, because Position reads two words through Pair, which
            // does not check that they exist.
            if (!Left(2) || !Position()) return "pointer takes X Y [ref]";
        } else if (name == "button") {
            if (!Left(2)) return "button takes down|up and left|right|middle";
            if (w[at] != "down" && w[at] != "up") return "button takes down|up, not \"" + w[at] + "\"";
            e.kind = w[at] == "down" ? K::ButtonDown : K::ButtonUp;
            e.button = ButtonFromName(w[at + 1]);
            if (e.button < 0) return "unknown mouse button \"" + w[at + 1] + "\"";
            at += 2;
        } else if (name == "click") {
            e.kind = K::Click;
            if (!Left(2) || !Position()) return "click takes X Y [ref] [left|right|middle]";
            if (at < w.size()) {
                e.button = ButtonFromName(w[at]);
                if (e.button < 0) return "unknown mouse button \"" + w[at] + "\"";
                ++at;
            }
        } else if (name == "wheel") {
            e.kind = K::Wheel;
            double v = 0;
            if (!Left(1) || !ParseNumber(w[at], v)) return "wheel takes an amount";
            e.value = {static_cast<float>(v), 0};
            ++at;
        } else if (name == "type") {
            e.kind = K::Type;
            if (!Left(1)) return "type takes a quoted text";
            e.text = w[at++];
        } else if (name == "touch") {
            if (auto why = TouchEvent(); !why.empty()) return why;
        } else if (name == "screenshot") {
            e.kind = K::Screenshot;
            if (!Left(1) || w[at].empty()) return "screenshot takes a file name";
            e.text = w[at++];
        } else if (name == "wait") {
            if (auto why = WaitEvent(); !why.empty()) return why;
        } else if (name == "quit") {
            e.kind = K::Quit;
        } else {
            return "unknown event \"" + name + "\"";
        }
        if (at < w.size()) return "unexpected \"" + w[at] + "\" after the event";
        return {};
    }

private:
    bool Left(std::size_t n) const { return w.size() - at >= n; }

    // Words starting with f are frame numbers and the rest are seconds: f90 sets frame 90, while
    // 1.5 and 1.5s both set 1.5 seconds. A lone f or s leaves an empty number and is refused, and
    // so is 1.5ss, as one s at most is removed.
    std::string Time(std::string_view s) {
        if (!s.empty() && s.front() == 'f') {
            long frame = 0;
            if (!ParseInt(s.substr(1), frame) || frame < 0)
                return "bad time \"" + std::string(s) + "\" (a frame is f and a whole number from 0)";
            e.inFrames = true;
            e.frame = frame;
            return {};
        }
        std::string_view number = s;
        if (!number.empty() && number.back() == 's') number.remove_suffix(1);
        if (!ParseNumber(number, e.time) || e.time < 0)
            return "bad time \"" + std::string(s) + "\" (seconds from 0, such as 1.5 or 1.5s, or a frame such as f90)";
        return {};
    }

    bool Pair(Vector2& v) {
        double x = 0, y = 0;
        if (!ParseNumber(w[at], x) || !ParseNumber(w[at + 1], y)) return false;
        v = {static_cast<float>(x), static_cast<float>(y)};
        at += 2;
        return true;
    }

    // The word after the numbers is taken only if it is ref or px; anything else stays unread.
    // That lets click go on to its button: in "click 10 20 right" the word right is left for
    // ButtonFromName. With neither ref nor px, `referenceUnits` keeps its default.
    bool Position() {
        if (!Pair(e.value)) return false;
        if (at < w.size() && (w[at] == "ref" || w[at] == "px")) e.referenceUnits = w[at++] == "ref";
        return true;
    }

    // `what` is copied, with empty text standing for a missing word, so a bare wait falls through
    // to the general message. After the two required words only a timeout above 0 may follow;
    // without one, `e.timeout` keeps its default.
    std::string WaitEvent() {
        using K = ScriptEvent::Kind;
        const std::string what = Left(1) ? w[at] : std::string();
        if (what == "scene") {
            e.kind = K::WaitScene;
            long scene = 0;
            if (!Left(2) || !ParseInt(w[at + 1], scene) || scene < 0 || scene > 1000)
                return "wait takes scene N [timeout S]";
            e.scene = static_cast<int>(scene);
        } else if (what == "object" || what == "log") {
            e.kind = what == "object" ? K::WaitObject : K::WaitLog;
            if (!Left(2) || w[at + 1].empty())
                return "wait " + what + " takes a " + (what == "object" ? "name" : "text");
            e.text = w[at + 1];
        } else {
            return "wait takes scene N, object NAME or log \"TEXT\", then [timeout S]";
        }
        at += 2;
        if (at < w.size()) {
            if (w[at] != "timeout" || !Left(2) || !ParseNumber(w[at + 1], e.timeout) || e.timeout <= 0)
                return "wait takes " + what +
                       (what == "scene"    ? " N"
                        : what == "object" ? " NAME"
                                           : " TEXT") +
                       " [timeout S] with S above 0";
            at += 2;
        }
        return {};
    }

    // The finger id is checked before the phase word, so a line with both wrong reports the id.
    // Only down and move take a position; after up or cancel, coordinates are refused by Parse as
    // leftover words.
    std::string TouchEvent() {
        using K = ScriptEvent::Kind;
        if (!Left(2)) return "touch takes down|move|up|cancel and a finger id";
        const std::string& phase = w[at];
        long finger = 0;
        if (!ParseInt(w[at + 1], finger) || finger < 0 || finger >= maxFingers)
            return "bad finger id \"" + w[at + 1] + "\" (0 to " + std::to_string(maxFingers - 1) + ")";
        e.finger = static_cast<int>(finger);
        at += 2;
        if (phase == "down" || phase == "move") {
            e.kind = phase == "down" ? K::TouchDown : K::TouchMove;
            if (!Left(2) || !Position()) return "touch " + phase + " takes an id and X Y [ref]";
        } else if (phase == "up" || phase == "cancel") {
            e.kind = phase == "up" ? K::TouchUp : K::TouchCancel;
        } else {
            return "touch takes down|move|up|cancel, not \"" + phase + "\"";
        }
        return {};
    }

    std::vector<std::string> w;
    ScriptEvent& e;
    std::size_t at = 0;
};

}  // namespace

bool IsWait(ScriptEvent::Kind kind) {
    using K = ScriptEvent::Kind;
    return kind == K::WaitScene || kind == K::WaitObject || kind == K::WaitLog;
}

// Defined by exclusion: a kind added to the enum counts as input unless it is also listed here or
// in IsWait.
bool IsInputEvent(ScriptEvent::Kind kind) {
    using K = ScriptEvent::Kind;
    return !IsWait(kind) && kind != K::Screenshot && kind != K::Quit;
}

// First means first in script order; times are not compared. The pointer refers to an event inside
// the script, so it must not outlive it. Null when there is none.
const ScriptEvent* InputScript::FirstScreenshot() const {
    for (const ScriptEvent& e : events)
        if (e.kind == ScriptEvent::Kind::Screenshot) return &e;
    return nullptr;
}

// Walks the text line by line, counting blank and comment lines too, so reported numbers match an
// editor's. Lines end at \n, and a \r before it is skipped as space by SplitWords. Text without
// events gives an empty script and no error.
InputScriptResult ParseInputScript(std::string_view text, const std::string& file) {
    InputScriptResult out;
    InputScript script;
    script.file = file;
    // Times may not run backwards within a stretch between waits: a typo such as 21 for 12 would
    // otherwise fire at once, far from where the writer meant.
    double lastTime = 0;
    long lastFrame = 0;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        auto fail = [&](const std::string& why) {
            out.error = file + ":" + std::to_string(lineNumber) + ": " + why;
            return out;
        };
        std::vector<std::string> words;
        std::string why;
        if (!SplitWords(line, words, why)) return fail(why);
        if (words.empty()) continue;
        ScriptEvent e;
        e.line = lineNumber;
        if (why = LineParser(std::move(words), e).Parse(); !why.empty()) return fail(why);
        // Frames are compared only with frames and seconds only with seconds, so f90 followed by
        // 0.5 is accepted. Equal times are allowed, which lets several events share one moment.
        if (e.inFrames) {
            if (e.frame < lastFrame)
                return fail("time goes backwards (f" + std::to_string(e.frame) + " after f" +
                            std::to_string(lastFrame) + ")");
            lastFrame = e.frame;
        } else {
            if (e.time < lastTime) {
                // A stream prints 1.5 where std::to_string would give 1.500000.
                std::ostringstream msg;
                msg << "time goes backwards (" << e.time << " s after " << lastTime << " s)";
                return fail(msg.str());
            }
            lastTime = e.time;
        }
        // The reset comes after the check, so the wait's own time must still not be earlier than
        // the one before it. With a wait at 5, an event at 1 may follow; after any other event at
        // 5 it would fail with 1 after 5.
        if (IsWait(e.kind)) lastTime = 0, lastFrame = 0;
        script.events.push_back(std::move(e));
        if (end == text.size()) break;
    }
    // Reached only when the lines have parsed, so a result with an error carries none of the
    // events gathered before the bad line.
    out.script = std::move(script);
    return out;
}

// The path doubles as the name in error messages, so a bad third line reads as the path followed
// by :3: and the reason. A file that cannot be opened gives an error without a line number.
InputScriptResult LoadInputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        InputScriptResult out;
        out.error = path + ": cannot read the input script";
        return out;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseInputScript(text, path);
}

}  // namespace engine
