#pragma once
// MathTools: 2D geometry on the game's planes (x-y for screens, x-z for the
// sea) and bit packing of codes. Pure functions; any thread.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Math.h"

namespace tideshell::Launch {

class MathTools {
public:
    static constexpr float kEpsilon = 0.000001f;
    // Beyond this many points between start and end the list stops short.
    static constexpr int kMaxBetweenPoints = 1001;

    // Degrees of the direction from -> to.
    static float GetAngle(engine::Vector2 from, engine::Vector2 to);
    // 0° along +z, clockwise positive, in the x-z plane.
    static float GetServerDegree(engine::Vector3 target, engine::Vector3 position);
    static engine::Vector2 GetBetweenPoint(engine::Vector2 start, engine::Vector2 end, float distance);
    // start, then every distance towards end while farther than distance
    // from it, then end (z = 0). A distance of 0 or less gives start and end.
    static std::vector<engine::Vector3> GetBetweenPoints(engine::Vector2 start, engine::Vector2 end, float distance);
    static bool FloatEquals(float a, float b, float offest = kEpsilon) { return std::abs(a - b) <= offest; }
    static bool FloatZero(float a) { return std::abs(a) <= kEpsilon; }
    static float Distance2D(float x1, float y1, float x2, float y2);
    static float Distance2D2(float x1, float y1, float x2, float y2);
    static float SqrMagnitude2D(float x1, float y1, float x2, float y2) { return Distance2D2(x1, y1, x2, y2); }
    // In the x-z plane.
    static float Distance2D(engine::Vector3 pos1, engine::Vector3 pos2);
    static bool Distance2DLessEqual(float x1, float y1, float x2, float y2, float distance);
    static bool Distance2DLessEqual(engine::Vector3 pos1, engine::Vector3 pos2, float distance);
    static bool Cube2CirIntersect(float gridX, float gridZ, float halfSideLen, engine::Vector3 cirPosition, float radius);
    static float Rad2Deg(float rad) { return rad / 0.017453292f; }
    // Degrees to radians, despite the name.
    static float Rad3Deg(float angle) { return angle * 0.017453292f; }
    // Into 0..360 (a negative multiple of 360 gives 360).
    static float Deg(float deg);
    static std::uint32_t SpellInt(std::int8_t byteA, std::int8_t byteB, std::int8_t byteC, std::int8_t byteD);
    static std::uint32_t SpellInt(std::uint16_t ushortA, std::uint16_t ushortB);
    // The four bytes, most significant first.
    static std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t> SplitByte(std::uint32_t uCode);
    static std::tuple<std::int8_t, std::int8_t, std::int8_t, std::int8_t> SplitSByte(std::uint32_t uCode);
    static std::tuple<std::uint16_t, std::uint16_t> SplitShort(std::uint32_t uCode);
    // "07" for 0..99, else iNum under strFormat (a numeric format: "D3").
    static std::string GetIntTime(std::int32_t iNum, const std::string& strFormat);
};

}  // namespace tideshell::Launch
