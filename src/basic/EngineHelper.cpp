/*
 * Turns numbers, times, colours and names into display text, and wraps common scene, geometry, QR
 * code and tween chores for the shell's UI code. Number texts mostly go through CompositeFormat,
 * while text widths and cuts share one UTF-8 stepper. The camera and main rectangle come from
 * callbacks in a single shared view, which InstallShellView replaces; until then the screen
 * helpers fall back to plain coordinates or an empty result. Scene helpers take references that
 * may be empty and mostly answer with nothing or do no work, whereas bad colour text or QR input
 * throws.
 */
#include "basic/EngineHelper.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "basic/CompositeFormat.h"
#include "basic/TextScrambler.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/animation/SkeletonAnimation.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"

namespace tideshell {
namespace {

// One view for the whole process, built on first use with whatever callbacks ShellView starts
// with. It is handed out by reference without a lock, so installing a new view must not overlap
// with a reader on another thread.
EngineHelper::ShellView& View() {
    static EngineHelper::ShellView view;
    return view;
}

// dec decimals with groups; the fraction's trailing zeros (and a bare ".")
// dropped when dec > 0.
std::string Shortened(double quotient, int dec, const char* unit) {
    // A negative dec counts as 0, since the number after "N" must not carry a sign.
    const int digits = std::max(dec, 0);
    std::string text = CompositeFormat::FormatValue(quotient, "N" + std::to_string(digits));
    // Zeros may only be stripped behind a decimal point: with dec 0 the text "100" would otherwise
    // shrink to "1". With dec 2, 1.50 becomes "1.5" and 2.00 becomes "2".
    if (dec > 0 && text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text + unit;
}

// One code point of UTF-8 at text[i]: its byte length and how many UTF-16
// units it takes. A malformed byte counts as one character of one unit.
struct CodePoint {
    // At least 1, even for a malformed byte, so a loop that advances by it always ends.
    std::size_t bytes;
    int units;
    bool ascii;
};

// Needs i < text.size(), as the lead byte is read unchecked. The high bits of that byte give the
// length; a stray continuation byte gets 0 and is treated as malformed.
CodePoint NextCodePoint(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is caught here, before the loop below would read
    // past it.
    if (length == 0 || i + length > text.size()) return {1, 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {1, 1, false};
    }
    // Four-byte sequences are the code points above U+FFFF, which take a surrogate pair in UTF-16
    // and hence two units.
    return {length, length == 4 ? 2 : 1, length == 1};
}

// Display columns: an ASCII character takes 1, a Chinese character 2, an emoji outside the basic
// plane 4, and a malformed byte 2.
int Width(const CodePoint& c) { return c.ascii ? 1 : 2 * c.units; }

// Must run before the sizes are cast to std::size_t, where a negative value would turn into a huge
// pixel count.
void EnsureSize(int width, int height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("QR code size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " must be at least 1 x 1");
    }
}

}  // namespace

// Values below 10000, including all negative ones, stay plain digits without grouping. Otherwise
// the value is divided by 1e4, or by 1e8 from 100000000 on: with dec 2, 12345 gives "1.23万" and
// 150000000 gives "1.5亿".
std::string EngineHelper::NumberFormat(std::int64_t number, int dec) {
    if (number > 99999999) return Shortened(static_cast<double>(number) / 1e8, dec, "亿");
    if (number < 10000) return std::to_string(number);
    return Shortened(static_cast<double>(number) / 1e4, dec, "万");
}

// Same steps as NumberFormat with one more for 1000 to 9999: 1500 with dec 1 gives "1.5千". The
// tests run from the largest unit down, so their order matters.
std::string EngineHelper::NumberFormatByThousand(std::int64_t number, int dec) {
    if (number > 99999999) return Shortened(static_cast<double>(number) / 1e8, dec, "亿");
    if (number >= 10000) return Shortened(static_cast<double>(number) / 1e4, dec, "万");
    if (number >= 1000) return Shortened(static_cast<double>(number) / 1e3, dec, "千");
    return std::to_string(number);
}

// The limits are exclusive: exactly 1048576 bytes still shows as "1,024.0 KB", and one byte more
// switches to MB. Small sizes are shown in KB too, so 512 gives "0.5 KB".
std::string EngineHelper::ToFileLength(std::int64_t totalLength) {
    const double length = static_cast<double>(totalLength);
    if (totalLength > 1073741824) return CompositeFormat::FormatValue(length / 1073741824.0, "N1") + " GB";
    if (totalLength > 1048576) return CompositeFormat::FormatValue(length / 1048576.0, "N1") + " MB";
    return CompositeFormat::FormatValue(length / 1024.0, "N1") + " KB";
}

std::string EngineHelper::ToLeftTimeString(std::chrono::seconds sp) {
    // Components of a span, truncated toward zero as the platform gives them.
    const std::int64_t total = sp.count();
    // Each part is cut down to its own unit: 90061 seconds split into 1 day, 1 hour, 1 minute and
    // 1 second. For a negative span each nonzero part carries the minus sign.
    const std::int64_t days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60, seconds = total % 60;
    // The detail shrinks as the span grows: under a day hours, minutes and seconds are shown, from
    // a day on only days and hours, and the hours are dropped when they are 0. So 90061 gives
    // "1天1小时" and 88200 gives "1天".
    if (days <= 0) {
        return CompositeFormat::Format("{0}小时{1}分钟{2}秒", std::vector<FormatArg>{hours, minutes, seconds});
    }
    if (hours <= 0) return CompositeFormat::Format("{0}天", std::vector<FormatArg>{days});
    return CompositeFormat::Format("{0}天{1}小时", std::vector<FormatArg>{days, hours});
}

// Cuts digits off the shortest text instead of rounding: 2.679 with dec 2 gives "2.67". Missing
// decimals are not padded, and a dec of 0 or less returns the text uncut.
std::string EngineHelper::GetPreciseDecimal(float num, int dec) {
    std::string text = CompositeFormat::ToText(num);
    if (dec <= 0) return text;
    const auto dot = text.find('.');
    if (dot == std::string::npos || text.size() - dot - 1 <= static_cast<std::size_t>(dec)) return text;
    return text.substr(0, dot + 1 + static_cast<std::size_t>(dec));
}

// Counts display columns as Width defines them, not bytes or characters: "ab海" is 5 bytes long but
// 4 columns wide.
int EngineHelper::GetStringlength(std::string_view content) {
    int width = 0;
    for (std::size_t i = 0; i < content.size();) {
        const CodePoint c = NextCodePoint(content, i);
        width += Width(c);
        i += c.bytes;
    }
    return width;
}

// The limit is in the columns of GetStringlength and covers the kept part only; the ".." comes on
// top, so a shortened name can be two columns wider than length. With length 5, "海浪abc" (7
// columns) becomes "海浪a..".
std::string EngineHelper::GetNickNameFormat(std::string_view nickName, int length) {
    if (nickName.empty()) return {};
    if (GetStringlength(nickName) <= length) return std::string(nickName);
    // Whole characters only: a cut inside one would leave invalid UTF-8.
    int width = 0;
    std::size_t end = 0;
    while (end < nickName.size()) {
        const CodePoint c = NextCodePoint(nickName, end);
        // Stops at the first character that does not fit, even if a narrower one behind it would,
        // so the result stays a prefix of the name.
        if (width + Width(c) > length) break;
        width += Width(c);
        end += c.bytes;
    }
    return std::string(nickName.substr(0, end)) + "..";
}

std::string EngineHelper::GetUrlEncode(std::string_view str) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // An upper bound: every input byte, letters and digits included, becomes a percent sign and at
    // most two digits, as "A" becomes "%41".
    text.reserve(str.size() * 3);
    for (const char c : str) {
        const auto byte = static_cast<unsigned char>(c);
        text += '%';
        if (byte >= 16) text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

std::string EngineHelper::ColorToHex(engine::Color color) {
    // Rounds to the nearest step, so 0.5 becomes 127.5, then 128 and "80". The cast to an integer
    // is required because the X format takes integers only. Nothing clamps here: two digits per
    // channel hold only for channels within 0 to 1.
    const auto channel = [](float value) { return static_cast<std::int32_t>(std::nearbyint(value * 255.0f)); };
    return CompositeFormat::Format("{0:X2}{1:X2}{2:X2}{3:X2}", std::vector<FormatArg>{channel(color.r), channel(color.g),
                                                                                      channel(color.b), channel(color.a)});
}

// Reads the first 8 characters as RRGGBBAA in either letter case and ignores what follows; a
// leading "#" is rejected as a non-digit. "FF8000FF" gives 1, 128/255 (about 0.502), 0 and 1.
engine::Color EngineHelper::HexToColor(std::string_view hex) {
    if (hex.size() < 8) throw std::invalid_argument("HexToColor needs 8 hexadecimal digits RRGGBBAA, got '" + std::string(hex) + "'");
    const auto pair = [hex](std::size_t at) {
        int value = 0;
        for (std::size_t k = at; k < at + 2; ++k) {
            const char c = hex[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) throw std::invalid_argument("HexToColor: '" + std::string(hex) + "' is no hexadecimal colour");
            value = value * 16 + digit;
        }
        return static_cast<float>(value) / 255.0f;
    };
    return {pair(0), pair(2), pair(4), pair(6)};
}

void EngineHelper::CopyToClipboard(const std::string& content) { engine::Clipboard::SetText(content); }

// Asks the transform's own Find first, then searches depth first: a child's whole subtree is
// looked through before its next sibling. With several objects of the same name, the first one in
// that order wins.
engine::Ref<engine::GameObject> EngineHelper::FindTheChild(const engine::Ref<engine::GameObject>& goParent,
                                                           const std::string& childName) {
    if (!goParent) return {};
    if (auto found = goParent->transform()->Find(childName)) return found->gameObject();
    const auto parent = goParent->transform();
    for (int i = 0; i < parent->childCount(); ++i) {
        auto child = parent->GetChild(i)->gameObject();
        if (child->name() == childName) return child;
        if (auto deeper = FindTheChild(child, childName)) return deeper;
    }
    return {};
}

// Gets or adds: a component of that type already on the child is returned as it is, so repeated
// calls do not stack up new ones. When the child is not found, nothing is created.
engine::Ref<engine::Component> EngineHelper::GetTheChildComponent(const engine::Ref<engine::GameObject>& goParent,
                                                                  const std::string& childName,
                                                                  const std::string& typeName) {
    auto child = FindTheChild(goParent, childName);
    if (!child) return {};
    if (auto existing = child->GetComponent(typeName)) return existing;
    return child->AddComponent(typeName);
}

void EngineHelper::AddChildToParent(const engine::Ref<engine::Transform>& parentTrs,
                                    const engine::Ref<engine::Transform>& childTrs) {
    if (!childTrs) return;
    // The parent is set first, because the local position, scale and rotation reset below are
    // relative to it.
    childTrs->SetParent(parentTrs, false);
    childTrs->SetLocalPosition({});
    childTrs->SetLocalScale(engine::Vector3::one());
    childTrs->SetLocalRotation(engine::Quaternion::identity());
}

// Switches the direct children only; the object itself and deeper levels get no call from here.
void EngineHelper::SetChildrenActive(const engine::Ref<engine::Transform>& transform, bool active) {
    if (!transform) return;
    // Activation hooks may re-parent: walk a snapshot.
    std::vector<engine::Ref<engine::GameObject>> children;
    for (int i = 0; i < transform->childCount(); ++i) children.push_back(transform->GetChild(i)->gameObject());
    for (auto& child : children)
        if (child) child->SetActive(active);
}

void EngineHelper::ClearChildren(const engine::Ref<engine::Transform>& trans) {
    if (!trans) return;
    // The count is read again on every step while the index rises, so the loop relies on Destroy
    // leaving the child list unchanged until it ends. If children left the list at once, every
    // second one would be skipped.
    for (int i = 0; i < trans->childCount(); ++i) engine::Destroy(trans->GetChild(i)->gameObject());
}

// Covers the whole subtree by recursion, with root itself set last, after its descendants.
void EngineHelper::SetLayer(const engine::Ref<engine::GameObject>& root, int layer) {
    if (!root) return;
    const auto transform = root->transform();
    for (int i = 0; i < transform->childCount(); ++i) SetLayer(transform->GetChild(i)->gameObject(), layer);
    root->SetLayer(layer);
}

// Hits on other layers do not count, so an object the event system can hit blocks the pointer only
// if it lies on kUiLayer.
bool EngineHelper::IsPointerOverUIObject() {
    if (!engine::EventSystem::current()) return false;
    const engine::Vector2 pointer(engine::Input::mousePosition());
    for (const auto& hit : engine::EventSystem::RaycastAll(pointer)) {
        if (hit.gameObject && hit.gameObject->layer() == kUiLayer) return true;
    }
    return false;
}

namespace {
// Asks the callback anew on each call, so a changed camera is picked up. Without a callback or
// camera, x and y are taken to be screen coordinates already.
engine::Vector2 UiScreenPoint(engine::Vector3 position) {
    engine::Ref<engine::Camera> camera = View().uiCamera ? View().uiCamera() : engine::Ref<engine::Camera>();
    if (!camera) return {position.x, position.y};
    const engine::Vector3 screen = camera->WorldToScreenPoint(position);
    return {screen.x, screen.y};
}
}  // namespace

// Compares with the middle of the safe area, not of the full screen. A point exactly on the middle
// line is not left, just as it is not top in InScreenTop.
bool EngineHelper::InScreenLeft(engine::Vector3 position) {
    return UiScreenPoint(position).x < engine::Screen::safeArea().center().x;
}

bool EngineHelper::InScreenTop(engine::Vector3 position) {
    return UiScreenPoint(position).y > engine::Screen::safeArea().center().y;
}

// Maps fractions from 0 to 1 onto a box centred on the origin, at a hundredth of the main
// rectangle's size. For a width of 1920, x 0 gives -9.6, 0.5 gives 0 and 1 gives 9.6; z runs from
// -49 to 49 whatever the rectangle.
engine::Vector3 EngineHelper::ConvertToVector3(float x, float y, float z) {
    engine::Ref<engine::RectTransform> rect = View().mainRect ? View().mainRect() : engine::Ref<engine::RectTransform>();
    const engine::Vector2 size = rect ? rect->rect().size() : engine::Vector2();
    const float w = size.x * 0.01f, h = size.y * 0.01f;
    return {w * x - w / 2, h * y - h / 2, 98 * z - 49};
}

// Degrees from the positive x axis with y pointing up, between -180 and 180: from (0, 0) to (0, 1)
// is -90 here and 90 in CalculateAnticlockwiseAngle. RectifyAngle brings negative results into the
// positive turn.
float EngineHelper::CalculateClockwiseAngle(float x1, float y1, float x2, float y2) {
    return std::atan2(y1 - y2, x2 - x1) * 57.295776f;
}

float EngineHelper::CalculateAnticlockwiseAngle(float x1, float y1, float x2, float y2) {
    return std::atan2(y2 - y1, x2 - x1) * 57.295776f;
}

float EngineHelper::CalculateDistance(engine::Vector2 startPos, engine::Vector2 endPos) {
    return (endPos - startPos).magnitude();
}

float EngineHelper::RectifyAngle(float angle) {
    // fmod keeps the sign of its first operand, hence the correction below: -30 stays -30 and
    // becomes 330, while 750 gives 30.
    const float rest = std::fmod(angle, 360.0f);
    return rest < 0 ? rest + 360.0f : rest;
}

float EngineHelper::AngleToRadian(float angle) { return angle / 180.0f * std::numbers::pi_v<float>; }

// The angle is in degrees and runs anticlockwise from the positive x axis, as in
// CalculateAnticlockwiseAngle: from (1, 1) with length 2 and angle 90 the result is about (1, 3).
engine::Vector2 EngineHelper::CalculateDestPointByAngle(engine::Vector2 startPos, float length, float angle) {
    const float radian = AngleToRadian(angle);
    return startPos + engine::Vector2(std::cos(radian), std::sin(radian)) * length;
}

// pos is a screen point, turned into a ray by the UI camera. An empty result means either no
// camera or no hit; the caller cannot tell which.
engine::Ref<engine::Transform> EngineHelper::PhysicsHit(engine::Vector2 pos, float maxDistance, int layerMask) {
    engine::Ref<engine::Camera> camera = View().uiCamera ? View().uiCamera() : engine::Ref<engine::Camera>();
    if (!camera) return {};
    engine::RaycastHit hit;
    if (!Raycast(camera->ScreenPointToRay({pos.x, pos.y, 0}), hit, maxDistance, layerMask)) return {};
    return hit.transform;
}

bool EngineHelper::Raycast(const engine::Ray& ray, engine::RaycastHit& hitInfo, float maxDistance, int layerMask) {
    return engine::Physics::Raycast(ray, hitInfo, maxDistance, layerMask);
}

// The direction is fixed toward negative z, so only colliders at a smaller z than pos can be
// reached.
bool EngineHelper::Raycast(engine::Vector3 pos, engine::RaycastHit& hitInfo, float maxDistance, int layerMask) {
    return engine::Physics::Raycast({pos, {0, 0, -1}}, hitInfo, maxDistance, layerMask);
}

void EngineHelper::InstallShellView(ShellView view) { View() = std::move(view); }

std::vector<engine::Color32> EngineHelper::GenerateQRCode(const std::string& formatStr, int width, int height) {
    EnsureSize(width, height);
    // Byte mode keeps the UTF-8 bytes as they are.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(formatStr.size()), reinterpret_cast<const unsigned char*>(formatStr.data()),
                          0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) throw std::invalid_argument("GenerateQRCode: the text cannot be encoded as a QR code");
    constexpr int kMargin = 1;
    const int modules = code->width + 2 * kMargin;
    // Whole pixels per module keep the squares even; the remainder is split around the code. A
    // 21-module code with margins is 23 wide, so 100 x 100 pixels give scale 4, 92 pixels used and
    // an offset of 4. If the area is smaller than the code, scale stays 1, the offsets turn
    // negative and the edges are cropped.
    const int scale = std::max(1, std::min(width, height) / modules);
    const int left = (width - modules * scale) / 2, top = (height - modules * scale) / 2;
    constexpr engine::Color32 kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kWhite);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Maps a pixel back to its module. With scale 4 and left 4, x 4 to 7 gives -1, the
            // margin, and x 8 gives column 0. Pixels outside the code keep the white they were
            // filled with.
            const int mx = (x - left) / scale - kMargin, my = (y - top) / scale - kMargin;
            if (x < left || y < top || mx < 0 || my < 0 || mx >= code->width || my >= code->width) continue;
            // The low bit of each module byte is its colour.
            if (code->data[my * code->width + mx] & 1) pixels[static_cast<std::size_t>(y) * width + x] = kBlack;
        }
    }
    return pixels;
}

std::shared_ptr<engine::Texture2D> EngineHelper::GetQRCode(const std::string& str, int width, int height) {
    auto pixels = GenerateQRCode(str, width, height);
    auto texture = engine::Texture2D::CreateFromPixels("QRCode", width, height);
    texture->SetPixels32(pixels);
    return texture;
}

engine::TweenPtr EngineHelper::GlideToFloat(float from, float to, float duration, std::function<void(float)> OnUpdate) {
    // Shared by both callbacks, which outlive this call; the completion handler needs the last
    // value reported.
    auto last = std::make_shared<float>(from);
    auto tween = engine::Tweens::Float(from, to, duration, [last, OnUpdate](float value) {
        *last = value;
        if (OnUpdate) OnUpdate(value);
    });
    tween->SetEase(engine::Ease::Linear);
    tween->OnComplete([last, to, OnUpdate] {
        // Delivers the exact end value if the last update stopped short of it, and avoids a second
        // call when it was already within 0.0001.
        if (std::fabs(*last - to) > 0.0001f && OnUpdate) OnUpdate(to);
    });
    return tween;
}

engine::TweenPtr EngineHelper::GlideToLong(std::int64_t from, std::int64_t to, float duration,
                                           std::function<void(std::int64_t)> OnUpdate) {
    auto last = std::make_shared<std::int64_t>(from);
    const double span = static_cast<double>(to - from);
    // Tweens the progress from 0 to 1 and not the number itself, since a float holds only 24
    // significant bits and would blur large integers. The cast cuts toward zero: from 0 to 10,
    // progress 0.55 reports 5.
    auto tween = engine::Tweens::Float(0, 1, duration, [last, from, span, OnUpdate](float progress) {
        *last = from + static_cast<std::int64_t>(span * progress);
        if (OnUpdate) OnUpdate(*last);
    });
    tween->SetEase(engine::Ease::Linear);
    tween->OnComplete([last, to, OnUpdate] {
        // Compared exactly, as these are integers: a cut-off fraction or the rounding of a span
        // beyond 2^53 in double can leave the last value off the target.
        if (*last != to && OnUpdate) OnUpdate(to);
    });
    return tween;
}

namespace {
// The object's skeleton that is not drawn on a canvas, else its UI one: the
// component (which keeps the tracks alive) and its tracks.
struct SkeletonTracks {
    engine::Ref<engine::Behaviour> owner;
    // Points into owner and stays null when the object has neither kind of skeleton, which is what
    // callers test.
    engine::AnimationState* state = nullptr;
};

SkeletonTracks SkeletonOf(const engine::GameObject& obj) {
    if (auto skeleton = obj.GetComponent<engine::SkeletonAnimation>()) return {skeleton, &skeleton->animationState()};
    if (auto graphic = obj.GetComponent<engine::SkeletonGraphic>()) return {graphic, &graphic->animationState()};
    return {};
}
}  // namespace

void EngineHelper::PlayOsteoAnim(const engine::Ref<engine::GameObject>& obj, const std::string& anim, bool loop) {
    if (!obj) return;
    auto skeleton = obj->GetComponent<engine::SkeletonGraphic>();
    if (!skeleton) return;
    // Both starting values must be set before Initialize, which builds the skeleton anew and
    // starts with them.
    skeleton->startingAnimation = anim;
    skeleton->startingLoop = loop;
    skeleton->Initialize(true);
}

void EngineHelper::PlayOsteo(const engine::Ref<engine::GameObject>& obj, const std::string& aniName, bool loop,
                             bool clearOnComplete) {
    if (!obj) return;
    auto [owner, state] = SkeletonOf(*obj);
    if (!state) return;
    state->ClearTracks();  // the setup pose: nothing plays
    auto entry = state->SetAnimation(0, aniName, loop);
    if (entry && clearOnComplete) {
        // The handler runs long after this call, so it carries its own owner and tests it before
        // using state, which belongs to that component.
        entry->OnComplete([owner = owner, state = state](engine::TrackEntry&) {
            if (owner) state->ClearTracks();
        });
    }
}

engine::DeviceValue EngineHelper::InvokeAndroidMethod(const std::string& methodName,
                                                      const std::vector<engine::DeviceValue>& args) {
    // The limit counts the caller's arguments only; the activity put in front below is not
    // included. Over the limit the result is an empty value, with just the log telling why.
    if (args.size() > kMaxNativeArguments) {
        engine::Log::Error("InvokeAndroidMethod " + methodName + ": " + std::to_string(args.size()) +
                           " arguments, at most " + std::to_string(kMaxNativeArguments) + " are passed; nothing called");
        return {};
    }
    std::vector<engine::DeviceValue> call;
    call.reserve(args.size() + 1);
    call.push_back(engine::DevicePlatform::GetStatic(kPlayerActivityClass, "currentActivity"));
    call.insert(call.end(), args.begin(), args.end());
    return engine::DevicePlatform::CallStatic(kActivityClass, methodName, std::move(call));
}

// The key is passed on and not kept here, so a caller has to supply it again for CA3Decode.
std::string EngineHelper::CA3Encode(std::string_view originContent, std::int32_t randumKey) {
    return TextScrambler::Encode(originContent, randumKey);
}

std::string EngineHelper::CA3Decode(std::string_view encryptContent, std::int32_t randumKey) {
    return TextScrambler::Decode(encryptContent, randumKey);
}

}  // namespace tideshell
