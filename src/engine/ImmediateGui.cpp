/*
 * Runs registered drawer callbacks once per pass and records each control they call as a GuiDraw
 * instead of painting it. All state sits in one State object: RunPass fills record while drawers
 * run, then swaps it into last, which LastPass and LastLabels read. Groups and areas push their
 * corner on a stack that shifts the controls inside them. A click injected between passes is moved
 * into place when the next pass starts and is dropped when it ends.
 */
#include "engine/ImmediateGui.h"

#include <map>
#include <utility>

#include "engine/Log.h"

namespace engine {
namespace {

struct Drawer {
    std::string name;
    std::function<void()> draw;
};

struct State {
    std::map<int, Drawer> drawers;  // by id: registration order
    int nextId = 1;
    std::vector<GuiDraw> record;
    std::vector<GuiDraw> last;
    std::vector<Vector2> offsets;  // corners of the open groups and areas
    Color color = Color::white();
    // InjectClick writes pendingClick; controls look only at click, which holds a value during a
    // pass alone.
    std::optional<Vector2> pendingClick, click;
};

State& S() {
    // Never destroyed: a drawer's handle may be released by a component the
    // world destroys at exit, after this file's statics are gone.
    static State* state = new State();
    return *state;
}

// Stacked corners are already absolute, so adding the innermost is enough. A group at (10, 20)
// holding one at (5, 5) stacks (15, 25), and a label at (1, 1) inside lands at (16, 26).
Rect Absolute(Rect rect) {
    Vector2 offset = S().offsets.empty() ? Vector2{} : S().offsets.back();
    return {rect.x + offset.x, rect.y + offset.y, rect.width, rect.height};
}

Rect Record(GuiDraw::Kind kind, Rect rect, std::string text) {
    Rect absolute = Absolute(rect);
    S().record.push_back({kind, absolute, std::move(text), S().color});
    return absolute;
}

// The click is not used up by a match, so overlapping controls can all answer to it.
bool Clicked(Rect absolute) {
    // A click lands on the edges too, as the event system's hit test does.
    const auto& click = S().click;
    return click && click->x >= absolute.x && click->x <= absolute.x + absolute.width && click->y >= absolute.y &&
           click->y <= absolute.y + absolute.height;
}

void Open(GuiDraw::Kind kind, Rect rect) {
    // Recorded before the push, so the group's own rectangle is still placed relative to what
    // encloses it.
    Rect absolute = Record(kind, rect, {});
    S().offsets.push_back(absolute.min());
}

void Close(GuiDraw::Kind kind, const char* what) {
    if (S().offsets.empty()) {
        Log::Error(std::string("ImmediateGui: ") + what + " without its Begin");
        return;
    }
    // Popped first, so the closing entry, with its empty rectangle, carries the enclosing corner.
    S().offsets.pop_back();
    Record(kind, {}, {});
}

}  // namespace

ImmediateGui::DrawerHandle& ImmediateGui::DrawerHandle::operator=(DrawerHandle&& o) noexcept {
    if (this != &o) {
        // Removes the drawer this handle held before taking over the other's id; clearing o.id_
        // keeps two handles from owning one drawer.
        Reset();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void ImmediateGui::DrawerHandle::Reset() {
    // Id 0 means no drawer. Erasing an id that is already gone has no effect, so a handle may
    // outlive ImmediateGui::Reset.
    if (id_) S().drawers.erase(id_);
    id_ = 0;
}

ImmediateGui::DrawerHandle ImmediateGui::AddDrawer(std::string name, std::function<void()> draw) {
    int id = S().nextId++;
    S().drawers[id] = Drawer{std::move(name), std::move(draw)};
    return DrawerHandle(id);
}

Color ImmediateGui::color() { return S().color; }
void ImmediateGui::SetColor(Color color) { S().color = color; }

void ImmediateGui::Label(Rect rect, const std::string& text) { Record(GuiDraw::Kind::Label, rect, text); }
void ImmediateGui::Box(Rect rect, const std::string& text) { Record(GuiDraw::Kind::Box, rect, text); }

bool ImmediateGui::Button(Rect rect, const std::string& text) {
    return Clicked(Record(GuiDraw::Kind::Button, rect, text));
}

bool ImmediateGui::Toggle(Rect rect, bool value, const std::string& text) {
    // Nothing is remembered between passes: the caller must keep the returned value and pass it in
    // next time.
    return Clicked(Record(GuiDraw::Kind::Toggle, rect, text)) ? !value : value;
}

std::string ImmediateGui::TextField(Rect rect, const std::string& text) {
    Record(GuiDraw::Kind::TextField, rect, text);
    return text;
}

float ImmediateGui::HorizontalSlider(Rect rect, float value, float min, float max) {
    // Records the value as given but returns it clamped: 1.5 in the range 0 to 1 is recorded as
    // "1.500000" and returned as 1.
    Record(GuiDraw::Kind::Slider, rect, std::to_string(value));
    return value < min ? min : (value > max ? max : value);
}

void ImmediateGui::BeginGroup(Rect rect) { Open(GuiDraw::Kind::BeginGroup, rect); }
void ImmediateGui::EndGroup() { Close(GuiDraw::Kind::EndGroup, "EndGroup"); }
void ImmediateGui::BeginArea(Rect rect) { Open(GuiDraw::Kind::BeginArea, rect); }
void ImmediateGui::EndArea() { Close(GuiDraw::Kind::EndArea, "EndArea"); }

const std::vector<GuiDraw>& ImmediateGui::LastPass() { return S().last; }

std::vector<std::string> ImmediateGui::LastLabels() {
    std::vector<std::string> labels;
    for (const auto& draw : S().last)
        if (draw.kind == GuiDraw::Kind::Label) labels.push_back(draw.text);
    return labels;
}

void ImmediateGui::InjectClick(Vector2 guiPoint) { S().pendingClick = guiPoint; }

void ImmediateGui::RunPass() {
    State& s = S();
    s.record.clear();
    // Taking the click out here means one injected by a drawer during this pass waits for the
    // next.
    s.click = std::exchange(s.pendingClick, std::nullopt);
    // Over the ids present now: drawers added meanwhile wait for the next
    // pass, removed ones are skipped.
    std::vector<int> ids;
    for (const auto& [id, drawer] : s.drawers) ids.push_back(id);
    for (int id : ids) {
        auto it = s.drawers.find(id);
        if (it == s.drawers.end()) continue;
        auto draw = it->second.draw;  // the drawer may remove itself
        std::string name = it->second.name;
        // Colour and offsets are shared state, so each drawer starts afresh whatever the one
        // before it left behind.
        s.color = Color::white();
        s.offsets.clear();
        try {
            draw();
        } catch (const std::exception& e) {
            Log::Exception(e, "GUI drawer " + name);
        }
        // Also reached after an exception, which may have skipped the matching End calls.
        if (!s.offsets.empty()) {
            Log::Error("ImmediateGui: " + name + " left a group or area open");
            s.offsets.clear();
        }
    }
    s.click.reset();
    // Swapped only at the end, so a drawer that reads LastPass still sees the previous pass in
    // full.
    s.last.swap(s.record);
}

void ImmediateGui::Reset() {
    // nextId is left alone, so a handle from before the reset cannot remove a drawer added after
    // it.
    State& s = S();
    s.drawers.clear();
    s.record.clear();
    s.last.clear();
    s.offsets.clear();
    s.color = Color::white();
    s.pendingClick.reset();
    s.click.reset();
}

}  // namespace engine
