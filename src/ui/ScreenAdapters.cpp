/*
 * Fits objects to the space available by writing the local scale of their own transform. The first
 * two adapters measure the live screen against one shared reference size; the third compares its
 * own rectangle with its parent's and ignores the screen. Sizes used as divisors pass Usable
 * first, and a refused value returns before anything is written.
 */
#include "ui/ScreenAdapters.h"

#include <algorithm>
#include <cmath>

#include "core/SysDefines.h"
#include "engine/Application.h"
#include "engine/RectTransform.h"

namespace tideshell {
namespace {

struct Reference {
    float width = SysDefines::WIDTH;
    float height = SysDefines::HEIGHT;
};

const Reference& ReferenceSize() {
    static const Reference reference;
    return reference;
}

// NaN fails the comparison and infinity fails isfinite, so both are refused along with zero and
// negatives.
bool Usable(float value) { return value > 0 && std::isfinite(value); }

}  // namespace

float AdapterCanvasResolution::ResolutionWidth() { return ReferenceSize().width; }
float AdapterCanvasResolution::ResolutionHeight() { return ReferenceSize().height; }

void AdapterCanvasResolution::AdaptOnce() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    if (!Usable(w) || !Usable(h) || !Usable(ResolutionWidth()) || !Usable(ResolutionHeight())) return;
    // The smaller quotient keeps the whole reference area visible: a 960 x 1080 screen gives
    // min(0.5, 1) = 0.5 and a rectangle of 1920 x 2160.
    const float s = std::min(w / ResolutionWidth(), h / ResolutionHeight());
    transform()->SetLocalScale({s, s, 1});
    if (auto* rect = dynamic_cast<engine::RectTransform*>(transform().Get())) rect->SetSizeDelta({w / s, h / s});
}

void BackgroundAutoAdapt::AdaptOnce() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const Reference& reference = ReferenceSize();
    if (!Usable(w) || !Usable(h) || !Usable(reference.width) || !Usable(reference.height)) return;
    float r = (reference.width / reference.height) / (w / h);
    // A screen wider than the reference gives a quotient below 1: 2400 x 1080 yields 0.8, inverted
    // to 1.25.
    if (r < 1) r = 1 / r;
    transform()->SetLocalScale({r, r, 1});
}

void AdapterNoBorderScale::AdaptOnce() {
    auto* own = dynamic_cast<engine::RectTransform*>(transform().Get());
    auto parentTransform = transform()->parent();
    auto* parent = parentTransform ? dynamic_cast<engine::RectTransform*>(parentTransform.Get()) : nullptr;
    if (!own || !parent) return;
    const engine::Vector2 p = parent->rect().size();
    const engine::Vector2 s = own->rect().size();
    if (!Usable(s.x) || !Usable(s.y)) return;
    const float k = std::max(p.x / s.x, p.y / s.y);
    // A parent of zero size gives k = 0, which would collapse the element.
    if (!Usable(k)) return;
    transform()->SetLocalScale({k, k, k});
}

}  // namespace tideshell
