/*
 * Turns a text script into steps ordered by frame and replays them as simulated input. Parse
 * checks each line with a LineParser and throws on the first bad one, so the steps it returns have
 * been validated. QueueDue, called once per frame, moves m_next forward and passes each due step
 * to Queue, which logs it and calls Input. Points stay in top-left pixels through parsing and are
 * flipped to the engine's bottom-left space only in Queue.
 */
#include "engine/ui/InputScript.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/events/EventSystem.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <sstream>

namespace engine {

namespace {

constexpr size_t kMaxScriptBytes = 1 << 20;
// Bounds the point list that Queue builds for a drag: at most 10001 points.
constexpr int kMaxDragFrames = 10000;
constexpr int64_t kMaxFrame = int64_t(1) << 40;
constexpr float kMaxCoordinate = 1e6f;

// A piece of the script as it may appear in an error line: printable, short.
std::string Shown(const std::string& s) {
    // The cut to 60 bytes comes before escaping, so a byte that needs escaping can still take four
    // characters: a tab becomes \x09.
    std::string out;
    // Unsigned, so that bytes from 0x80 up do not compare as negative and get escaped as control
    // characters; UTF-8 text passes through.
    for (unsigned char c : s.substr(0, 60)) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') out += fmt::format("\\x{:02x}", c);
        else out += static_cast<char>(c);
    }
    if (s.size() > 60) out += "...";
    return "\"" + out + "\"";
}

struct KeyName {
    const char* name;
    KeyCode key;
};
// Parse accepts every name here, while NameOf returns the first match. Return must therefore stay
// ahead of Enter for the log to say "Return".
constexpr KeyName kKeys[] = {
    {"Escape", KeyCode::Escape},       {"Return", KeyCode::Return},         {"Enter", KeyCode::Return},
    {"Space", KeyCode::Space},         {"Tab", KeyCode::Tab},               {"Backspace", KeyCode::Backspace},
    {"Delete", KeyCode::Delete},       {"UpArrow", KeyCode::UpArrow},       {"DownArrow", KeyCode::DownArrow},
    {"LeftArrow", KeyCode::LeftArrow}, {"RightArrow", KeyCode::RightArrow},
};

const char* NameOf(KeyCode key) {
    for (auto& k : kKeys)
        if (k.key == key) return k.name;
    return "None";
}

// A cursor over one script line. Word, Rest and End advance m_at; Integer, Number and Point only
// check the word they are given. All of them report through Fail, which adds the script name and
// line number and does not return.
class LineParser {
public:
    LineParser(std::string name, int line, std::string text) : m_name(std::move(name)), m_line(line), m_text(std::move(text)) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw FormatException(fmt::format("{}:{}: {}", m_name, m_line, what));
    }

    // The next word; empty at the end of the line.
    std::string Word() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) ++m_at;
        size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != ' ' && m_text[m_at] != '\t') ++m_at;
        return m_text.substr(start, m_at - start);
    }
    std::string Rest() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) ++m_at;
        // Inner and trailing spaces are kept, so object paths and typed text may contain them. At
        // the end of the line this gives an empty string.
        std::string rest = m_text.substr(m_at);
        m_at = m_text.size();
        return rest;
    }
    void End() {
        if (std::string extra = Word(); !extra.empty()) Fail("unexpected " + Shown(extra));
    }

    int64_t Integer(const std::string& word, const char* what, int64_t min, int64_t max) const {
        int64_t v = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        // The whole word must be used up: "12x" stops at the x and is refused. from_chars takes no
        // leading plus sign, and a value too large for 64 bits sets ec.
        if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < min || v > max)
            Fail(fmt::format("{} must be a whole number from {} to {}, not {}", what, min, max, Shown(word)));
        return v;
    }
    float Number(const std::string& word) const {
        float v = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        // from_chars also reads "inf" and "nan", so finiteness needs its own test; a NaN would
        // pass the magnitude comparison.
        if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v) ||
            std::fabs(v) > kMaxCoordinate)
            Fail("not a coordinate: " + Shown(word));
        return v;
    }
    // "x,y"
    Vector2 Point(const std::string& word) const {
        auto comma = word.find(',');
        if (comma == std::string::npos) Fail("a point is x,y, not " + Shown(word));
        // The split is at the first comma, so "1,2,3" leaves "2,3" for the second Number, which
        // refuses it.
        return {Number(word.substr(0, comma)), Number(word.substr(comma + 1))};
    }
    static bool LooksLikePoint(const std::string& word) {
        // Tells the two forms of click apart: "540,960" is a point, "Panel/A,B" a path. A path
        // that starts with a digit, '-' or '.' and contains a comma is taken as a point.
        return !word.empty() && word.find(',') != std::string::npos &&
               (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.');
    }

private:
    std::string m_name;
    int m_line;
    std::string m_text;
    size_t m_at = 0;
};

// Screenshot pixels (top-left origin) to the engine's screen space (bottom-left).
Vector2 ToScreen(Vector2 p) { return {p.x, static_cast<float>(Screen::height()) - p.y}; }

std::string Where(Vector2 p) { return fmt::format("{:g},{:g}", p.x, p.y); }

// What the pointer would hit at an engine screen point now, for the log.
std::string TopmostAt(Vector2 screenPoint) {
    auto es = EventSystem::current();
    if (!es) return "no event system";
    PointerEventData data;
    // The hit test runs when the step is queued, one frame before it lands, so the log describes
    // the scene at that moment.
    data.position = screenPoint;
    auto hits = es->RaycastAll(data);
    if (hits.empty() || !hits.front().gameObject) return "nothing there";
    // Built from the hit object up to its root by putting each parent's name in front: Btn, then
    // Panel/Btn, then UICanvas/Panel/Btn.
    std::string path;
    for (auto t = hits.front().gameObject->transform(); t; t = t->parent())
        if (auto go = t->gameObject()) path = path.empty() ? go->name() : go->name() + "/" + path;
    return "over " + path;
}

} // namespace

InputScript InputScript::Parse(const std::string& text, const std::string& name) {
    if (text.size() > kMaxScriptBytes)
        throw FormatException(fmt::format("{}: an input script of {} bytes is over the limit of {}", name, text.size(), kMaxScriptBytes));
    InputScript script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    int64_t lastFrame = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // getline leaves the carriage return of a CRLF file, which would otherwise stick to the
        // last word and make "Escape" an unknown key.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        LineParser p(name, lineNo, raw);
        std::string first = p.Word();
        // A '#' starts a comment only at the first word; later in a line it is ordinary text.
        if (first.empty() || first[0] == '#') continue;
        if (first != "at") p.Fail("a step starts with \"at FRAME\", not " + Shown(first));
        Step s;
        s.line = lineNo;
        s.frame = p.Integer(p.Word(), "the frame", 1, kMaxFrame);
        // Equal frames are allowed, and such steps run in line order. QueueDue relies on this
        // order because it stops at the first step that is not yet due.
        if (s.frame < lastFrame) p.Fail(fmt::format("frame {} comes after frame {}: steps must be in frame order", s.frame, lastFrame));
        lastFrame = s.frame;
        std::string verb = p.Word();
        if (verb == "click") {
            std::string target = p.Rest();
            if (target.empty()) p.Fail("click needs an object path or a point x,y");
            if (LineParser::LooksLikePoint(target)) {
                s.kind = Kind::ClickPoint;
                s.from = p.Point(target);
            } else {
                s.kind = Kind::ClickObject;
                s.path = target;
            }
        } else if (verb == "key") {
            std::string k = p.Word();
            s.kind = Kind::Key;
            for (auto& entry : kKeys)
                if (k == entry.name) s.key = entry.key;
            // No table entry maps to None, so None here means that nothing matched, including when
            // the word is missing.
            if (s.key == KeyCode::None) p.Fail("unknown key " + Shown(k));
            p.End();
        } else if (verb == "drag") {
            s.kind = Kind::Drag;
            s.from = p.Point(p.Word());
            s.to = p.Point(p.Word());
            std::string frames = p.Word();
            // Ten frames when the count is left out. The minimum of 1 also keeps Queue from
            // dividing by zero.
            s.frames = frames.empty() ? 10 : static_cast<int>(p.Integer(frames, "the drag's frames", 1, kMaxDragFrames));
            p.End();
        } else if (verb == "scroll") {
            s.kind = Kind::Scroll;
            s.from = p.Point(p.Word());
            // The wheel delta is read as a point, so it has the same syntax and limits as a
            // coordinate.
            s.to = p.Point(p.Word());
            p.End();
        } else if (verb == "type") {
            s.kind = Kind::Type;
            s.path = p.Rest();
        } else {
            p.Fail("unknown step " + Shown(verb) + " (click, key, drag, scroll, type)");
        }
        script.m_steps.push_back(std::move(s));
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    // Refused before reading, so a huge file is never taken into memory.
    if (const int64_t size = File::Length(path); size > static_cast<int64_t>(kMaxScriptBytes))
        throw FormatException(fmt::format("{}: an input script of {} bytes is over the limit of {}", path, size, kMaxScriptBytes));
    // The path doubles as the script's name, so errors read PATH:LINE.
    return Parse(File::ReadAllText(path), path);
}

void InputScript::Queue(const Step& s) {
    const std::string at = fmt::format("input: line {}, frame {}:", s.line, s.frame);
    switch (s.kind) {
    case Kind::ClickObject: {
        // The object is looked up when the step is queued, not when it is parsed, so a script can
        // click objects created while it runs. A miss is logged and the step dropped; later steps
        // still run.
        auto go = GameObject::Find(s.path);
        auto rt = go ? std::dynamic_pointer_cast<RectTransform>(go->transform()) : nullptr;
        if (!rt) {
            Debug::LogWarning(fmt::format("{} click {}: no active object with a rectangle there", at, Shown(s.path)));
            return;
        }
        auto c = rt->GetWorldCorners();
        // Corners 0 and 2 are bottom-left and top-right, so their average is the centre: (0,0) and
        // (100,40) give (50,20). It is already in engine space; only the logged copy is flipped.
        Vector2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        Vector2 shown{centre.x, static_cast<float>(Screen::height()) - centre.y};
        Debug::Log(fmt::format("{} click {} at {} ({})", at, s.path, Where(shown), TopmostAt(centre)));
        Input::SimulateClick(centre);
        return;
    }
    case Kind::ClickPoint:
        Debug::Log(fmt::format("{} click at {} ({})", at, Where(s.from), TopmostAt(ToScreen(s.from))));
        Input::SimulateClick(ToScreen(s.from));
        return;
    case Kind::Key:
        Debug::Log(fmt::format("{} key {}", at, NameOf(s.key)));
        Input::SimulateKeyDown(s.key);
        return;
    case Kind::Drag: {
        std::vector<Vector2> path;
        path.reserve(static_cast<size_t>(s.frames) + 1);
        // Both ends are included, giving frames + 1 points. For 100,100 to 100,600 in 20 frames, y
        // moves by 25 a frame and is 350 at i = 10. The first point is the press, and Input
        // releases one frame after the last move.
        for (int i = 0; i <= s.frames; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(s.frames);
            path.push_back(ToScreen({s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t}));
        }
        Debug::Log(fmt::format("{} drag {} to {} in {} frames ({})", at, Where(s.from), Where(s.to), s.frames,
                               TopmostAt(ToScreen(s.from))));
        Input::SimulateDrag(path);
        return;
    }
    case Kind::Scroll:
        Debug::Log(fmt::format("{} scroll {} at {}", at, Where(s.to), Where(s.from)));
        // The wheel's delta keeps the engine's sense (positive y scrolls up).
        Input::SimulateScroll(ToScreen(s.from), s.to);
        return;
    case Kind::Type:
        Debug::Log(fmt::format("{} type {}", at, Shown(s.path)));
        Input::SimulateTextInput(s.path);
        return;
    }
}

void InputScript::QueueDue() {
    // Input queued now takes effect in the next frame, so a step for frame 120 is queued while
    // frameCount is 119. The <= below also picks up steps whose frame has passed. m_next advances
    // before Queue runs, so a step that throws is not repeated.
    const int64_t next = Time::frameCount() + 1;
    while (m_next < m_steps.size() && m_steps[m_next].frame <= next) Queue(m_steps[m_next++]);
}

} // namespace engine
