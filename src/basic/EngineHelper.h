#pragma once
// EngineHelper: the scripts' and the shell's small helpers around the
// engine: number, size, duration and colour texts, nickname widths, URL
// encoding, scene-object tree operations, screen and UI queries, QR-code
// images, value glides, skeleton playback, calls into the device's native
// side and the reversible text scrambler.
//
// Thread: main thread (the text helpers are pure and safe anywhere).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/RectTransform.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/tween/Tween.h"

namespace tideshell {

class EngineHelper {
public:
    // The activity class whose static methods the native side offers.
    static constexpr const char* kActivityClass = "com.tidewell.game.MainActivity";
    // The engine's player activity, whose static field "currentActivity"
    // holds the activity passed first to every native call.
    static constexpr const char* kPlayerActivityClass = "com.tidewell.engine.PlayerActivity";
    static constexpr std::size_t kMaxNativeArguments = 10;
    // The UI layer of IsPointerOverUIObject.
    static constexpr int kUiLayer = 5;

    // ---- text and numbers -------------------------------------------------
    // Above 99999999 in 亿 (10^8), from 10000 in 万 (10^4), else plain; dec
    // decimals with "," groups, trailing zeros of the fraction dropped.
    static std::string NumberFormat(std::int64_t number, int dec);
    // As NumberFormat, with 千 (10^3) from 1000 below 万.
    static std::string NumberFormatByThousand(std::int64_t number, int dec);
    // "1.5 GB", "1.0 MB", "1,024.0 KB": above 2^30 in GB, above 2^20 in MB.
    static std::string ToFileLength(std::int64_t totalLength);
    // "{0}小时{1}分钟{2}秒" under a day, "{0}天" for whole days, else "{0}天{1}小时".
    static std::string ToLeftTimeString(std::chrono::seconds sp);
    // The number's shortest text cut after dec digits behind the ".".
    static std::string GetPreciseDecimal(float num, int dec);
    // Display width: 2 per UTF-16 unit at or above 128, 1 per other unit.
    static int GetStringlength(std::string_view content);
    // The name when it fits length, else its longest prefix of whole
    // characters that fits, followed by "..".
    static std::string GetNickNameFormat(std::string_view nickName, int length);
    // Every UTF-8 byte as "%" and lower-case hex without leading zero.
    static std::string GetUrlEncode(std::string_view str);
    // Pairs (args[0], args[1]), (args[2], args[3]) ...; nothing (logged) for
    // an odd count.
    template <class T>
    static std::optional<std::vector<std::pair<T, T>>> CreateHashtable(const std::vector<T>& args) {
        if (args.size() % 2 != 0) {
            engine::Log::Error("Hashtable Error: Hash requires an even number of arguments!");
            return std::nullopt;
        }
        std::vector<std::pair<T, T>> pairs;
        for (std::size_t i = 0; i < args.size(); i += 2) pairs.emplace_back(args[i], args[i + 1]);
        return pairs;
    }
    // "RRGGBBAA" in upper case.
    static std::string ColorToHex(engine::Color color);
    // From the first 8 characters "RRGGBBAA"; throws std::invalid_argument
    // for a shorter text or a pair that is no hexadecimal number.
    static engine::Color HexToColor(std::string_view hex);
    static void CopyToClipboard(const std::string& content);

    // ---- scene-object tree ----------------------------------------------------
    // The path lookup under goParent, else the first match by name depth first.
    static engine::Ref<engine::GameObject> FindTheChild(const engine::Ref<engine::GameObject>& goParent,
                                                        const std::string& childName);
    // The child's component of the registered type, added when missing;
    // empty when the child is absent. Throws std::invalid_argument for an
    // unknown type name.
    static engine::Ref<engine::Component> GetTheChildComponent(const engine::Ref<engine::GameObject>& goParent,
                                                               const std::string& childName,
                                                               const std::string& typeName);
    static engine::Ref<engine::Component> AddTheChildComponent(const engine::Ref<engine::GameObject>& goParent,
                                                               const std::string& childName,
                                                               const std::string& typeName) {
        return GetTheChildComponent(goParent, childName, typeName);
    }
    // Re-parents without keeping the world placement; local position zero,
    // scale one, rotation none.
    static void AddChildToParent(const engine::Ref<engine::Transform>& parentTrs,
                                 const engine::Ref<engine::Transform>& childTrs);
    static void SetChildrenActive(const engine::Ref<engine::Transform>& transform, bool active);
    static void ClearChildren(const engine::Ref<engine::Transform>& trans);
    // root and all its descendants.
    static void SetLayer(const engine::Ref<engine::GameObject>& root, int layer);

    // ---- screen and UI ----------------------------------------------------------
    // Whether the pointer (the mouse, or the latest first touch) is over a
    // UI-layer object.
    static bool IsPointerOverUIObject();
    // Against the safe area's centre, as the UI camera sees position.
    static bool InScreenLeft(engine::Vector3 position);
    static bool InScreenTop(engine::Vector3 position);
    // Normalised (x, y, z) in the main controller's rectangle: (w·x − w/2,
    // h·y − h/2, 98·z − 49) with w, h its size / 100.
    static engine::Vector3 ConvertToVector3(float x, float y, float z);
    static engine::Vector3 FishConvertToVector3(float x, float y, float z) { return engine::Vector3(x, y, z) * 100; }
    static float CalculateClockwiseAngle(float x1, float y1, float x2, float y2);
    static float CalculateAnticlockwiseAngle(float x1, float y1, float x2, float y2);
    static float CalculateDistance(engine::Vector2 startPos, engine::Vector2 endPos);
    static float RectifyAngle(float angle);
    static float AngleToRadian(float angle);
    static engine::Vector2 CalculateDestPointByAngle(engine::Vector2 startPos, float length, float angle);
    // The transform the physics ray from the UI camera through the screen
    // point hits, or empty (also without a UI camera).
    static engine::Ref<engine::Transform> PhysicsHit(engine::Vector2 pos, float maxDistance, int layerMask);
    static bool Raycast(const engine::Ray& ray, engine::RaycastHit& hitInfo, float maxDistance, int layerMask);
    // From pos along (0, 0, -1).
    static bool Raycast(engine::Vector3 pos, engine::RaycastHit& hitInfo, float maxDistance, int layerMask);

    // The shell's cameras and rectangle, installed by the controller (the
    // basic library sits below it). Empty until installed.
    struct ShellView {
        std::function<engine::Ref<engine::Camera>()> uiCamera;
        std::function<engine::Ref<engine::RectTransform>()> mainRect;
    };
    static void InstallShellView(ShellView view);

    // ---- QR codes -----------------------------------------------------------------
    // text as a QR code (UTF-8 bytes, one module of margin) scaled to fit
    // width x height pixels, centred on white; rows from the top. Throws
    // std::invalid_argument for a size below 1 or a text too long to encode.
    static std::vector<engine::Color32> GenerateQRCode(const std::string& formatStr, int width, int height);
    static std::shared_ptr<engine::Texture2D> GetQRCode(const std::string& str, int width, int height);

    // ---- value glides (linear) ------------------------------------------------------
    // OnUpdate gets every value; at the end it gets `to` once more when the
    // last value was off by more than 0.0001.
    static engine::TweenPtr GlideToFloat(float from, float to, float duration, std::function<void(float)> OnUpdate);
    static engine::TweenPtr GlideToLong(std::int64_t from, std::int64_t to, float duration,
                                        std::function<void(std::int64_t)> OnUpdate);

    // ---- skeleton playback --------------------------------------------------------
    // Restarts obj's UI skeleton (SkeletonGraphic) with anim as its starting
    // animation; nothing without one.
    static void PlayOsteoAnim(const engine::Ref<engine::GameObject>& obj, const std::string& anim, bool loop);
    static void PlaySkeletonAnim(const engine::Ref<engine::GameObject>& obj, const std::string& anim, bool loop) {
        PlayOsteoAnim(obj, anim, loop);
    }
    // aniName on track 0 of obj's skeleton, else of its UI skeleton; with
    // clearOnComplete every track is cleared when it completes.
    static void PlayOsteo(const engine::Ref<engine::GameObject>& obj, const std::string& aniName, bool loop,
                          bool clearOnComplete);

    // ---- the native side ------------------------------------------------------------
    // Calls the activity class's static methodName with the current activity
    // and args. More than 10 args: nothing is called, an error is logged and
    // the answer is nothing. The bridge's failures (DevicePlatformError)
    // reach the caller.
    static engine::DeviceValue InvokeAndroidMethod(const std::string& methodName,
                                                   const std::vector<engine::DeviceValue>& args);
    // The answer read as T (bool, 32-bit integer or text); the default for
    // nothing or another kind.
    template <class T>
    static T InvokeAndroidMethod(const std::string& methodName, const std::vector<engine::DeviceValue>& args) {
        const engine::DeviceValue answer = InvokeAndroidMethod(methodName, args);
        if (const T* value = std::get_if<T>(&answer)) return *value;
        return T{};
    }

    // ---- text scrambler (identical to NetHelper's) -----------------------------------------
    static std::string CA3Encode(std::string_view originContent, std::int32_t randumKey);
    static std::string CA3Decode(std::string_view encryptContent, std::int32_t randumKey);
};

}  // namespace tideshell
