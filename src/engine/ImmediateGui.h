#pragma once
// Immediate-mode GUI: components draw diagnostics and tool panels by calling
// the controls below from a drawer that the GUI pass runs once per frame
// (FrameLoop step "GUI pass"). Headless, so nothing is rasterised: every
// control records what it would draw (kind, rectangle, text, colour) and the
// record of the last pass can be read back by tests and the terminal.
//
// GUI space: pixels, origin at the top left of the screen, y down. Groups
// and areas offset what is drawn inside them by their corner; recorded
// rectangles are absolute. A click injected with InjectClick reaches the
// controls of the next pass (a button under it answers true, a toggle under
// it flips). Main thread only; the controls may be called only from a
// drawer, and a drawer may add or remove drawers (the change counts from the
// next pass).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct GuiDraw {
    enum class Kind { Label, Box, Button, Toggle, TextField, Slider, BeginGroup, EndGroup, BeginArea, EndArea };
    Kind kind = Kind::Label;
    Rect rect;
    std::string text;
    Color color;
};

class ImmediateGui {
public:
    // Keeps a drawer registered while alive (RAII); move-only.
    class DrawerHandle {
    public:
        DrawerHandle() = default;
        explicit DrawerHandle(int id) : id_(id) {}
        DrawerHandle(DrawerHandle&& o) noexcept : id_(o.id_) { o.id_ = 0; }
        DrawerHandle& operator=(DrawerHandle&& o) noexcept;
        DrawerHandle(const DrawerHandle&) = delete;
        DrawerHandle& operator=(const DrawerHandle&) = delete;
        ~DrawerHandle() { Reset(); }
        void Reset();
        bool active() const { return id_ != 0; }

    private:
        int id_ = 0;
    };

    // Drawers run in registration order; a throwing one is logged.
    [[nodiscard]] static DrawerHandle AddDrawer(std::string name, std::function<void()> draw);

    // Tint of what is drawn next; white at the start of every drawer.
    static Color color();
    static void SetColor(Color color);

    static void Label(Rect rect, const std::string& text);
    static void Box(Rect rect, const std::string& text);
    // True when an injected click lies inside rect.
    static bool Button(Rect rect, const std::string& text);
    static bool Toggle(Rect rect, bool value, const std::string& text);
    // The field's text (there is no keyboard: text comes back unchanged).
    static std::string TextField(Rect rect, const std::string& text);
    static float HorizontalSlider(Rect rect, float value, float min, float max);
    // A group (clip and offset) and a layout area; each Begin needs its End.
    static void BeginGroup(Rect rect);
    static void EndGroup();
    static void BeginArea(Rect rect);
    static void EndArea();

    // What the last pass drew, in drawing order.
    static const std::vector<GuiDraw>& LastPass();
    // Texts of the last pass's labels, for quick checks.
    static std::vector<std::string> LastLabels();
    // A click at a GUI-space point, seen by the next pass.
    static void InjectClick(Vector2 guiPoint);

    // The frame loop's GUI pass.
    static void RunPass();
    // Drops drawers, records and pending clicks (tests).
    static void Reset();
};

}  // namespace engine
