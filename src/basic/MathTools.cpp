/*
 * Computes directions, distances and points along a line, and packs small integers into 32-bit
 * codes and back. The Vector3 distance overloads drop y and pass x and z to the scalar ones, which
 * rest on the squared distance. Each Split function undoes the SpellInt of the same width, highest
 * part first.
 */
#include "basic/MathTools.h"

#include <cmath>

#include "basic/CompositeFormat.h"

namespace tideshell::Launch {

float MathTools::GetAngle(engine::Vector2 from, engine::Vector2 to) {
    return std::atan2(to.y - from.y, to.x - from.x) * 57.29578f;
}

float MathTools::GetServerDegree(engine::Vector3 target, engine::Vector3 position) {
    // Results run from -90 to 270 and are not wrapped: +x gives 90, -z gives 180, -x gives -90.
    return 90.0f - std::atan2(target.z - position.z, target.x - position.x) * 57.29578f;
}

engine::Vector2 MathTools::GetBetweenPoint(engine::Vector2 start, engine::Vector2 end, float distance) {
    const engine::Vector2 delta = end - start;
    const float length = delta.magnitude();
    // Equal points have no direction, and dividing by their length would give NaN.
    if (length == 0) return start;
    // The distance is not clamped, so one longer than the line lands beyond end.
    return start + delta / length * distance;
}

std::vector<engine::Vector3> MathTools::GetBetweenPoints(engine::Vector2 start, engine::Vector2 end, float distance) {
    std::vector<engine::Vector3> points{{start.x, start.y, 0}};
    // A step of nothing would never reach end.
    if (!(distance > 0)) {
        points.emplace_back(end.x, end.y, 0);
        return points;
    }
    engine::Vector2 current = start;
    int added = 0;
    // From (0, 0) to (10, 0) by 4 the list is x = 0, 4, 8, 10. By 5 the loop stops at 5, as the
    // rest is not greater than 5, so end is not added twice.
    while ((end - current).magnitude() > distance) {
        // At the cap the list returns without end, so its last point lies short of it.
        if (added == kMaxBetweenPoints) return points;
        current = GetBetweenPoint(current, end, distance);
        points.emplace_back(current.x, current.y, 0);
        ++added;
    }
    points.emplace_back(end.x, end.y, 0);
    return points;
}

float MathTools::Distance2D(float x1, float y1, float x2, float y2) { return std::sqrt(Distance2D2(x1, y1, x2, y2)); }

float MathTools::Distance2D2(float x1, float y1, float x2, float y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

float MathTools::Distance2D(engine::Vector3 pos1, engine::Vector3 pos2) { return Distance2D(pos1.x, pos1.z, pos2.x, pos2.z); }

bool MathTools::Distance2DLessEqual(float x1, float y1, float x2, float y2, float distance) {
    // Comparing squares saves the root and holds for a distance of 0 or more.
    return Distance2D2(x1, y1, x2, y2) <= distance * distance;
}

bool MathTools::Distance2DLessEqual(engine::Vector3 pos1, engine::Vector3 pos2, float distance) {
    return Distance2DLessEqual(pos1.x, pos1.z, pos2.x, pos2.z, distance);
}

bool MathTools::Cube2CirIntersect(float gridX, float gridZ, float halfSideLen, engine::Vector3 cirPosition, float radius) {
    // The square counts as a circle of radius halfSideLen, and mere touching is no hit: 1 + 2 at
    // distance 3 gives false.
    return Distance2D(gridX, gridZ, cirPosition.x, cirPosition.z) < halfSideLen + radius;
}

float MathTools::Deg(float deg) {
    if (deg >= 0) return std::fmod(deg, 360.0f);
    // -30 gives 330, and -390 too.
    return 360.0f - std::fmod(-deg, 360.0f);
}

std::uint32_t MathTools::SpellInt(std::int8_t byteA, std::int8_t byteB, std::int8_t byteC, std::int8_t byteD) {
    // Going through uint8_t first stops sign extension: a -1 must fill only its own byte, so (1,
    // 2, 3, -1) gives 0x010203FF.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(byteA)) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(byteB)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(byteC)) << 8 | static_cast<std::uint8_t>(byteD);
}

std::uint32_t MathTools::SpellInt(std::uint16_t ushortA, std::uint16_t ushortB) {
    // Widened before the shift, because a uint16_t would promote to int and a high bit would reach
    // its sign.
    return static_cast<std::uint32_t>(ushortA) << 16 | ushortB;
}

std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t> MathTools::SplitByte(std::uint32_t uCode) {
    return {static_cast<std::uint8_t>(uCode >> 24), static_cast<std::uint8_t>(uCode >> 16),
            static_cast<std::uint8_t>(uCode >> 8), static_cast<std::uint8_t>(uCode)};
}

std::tuple<std::int8_t, std::int8_t, std::int8_t, std::int8_t> MathTools::SplitSByte(std::uint32_t uCode) {
    const auto [a, b, c, d] = SplitByte(uCode);
    return {static_cast<std::int8_t>(a), static_cast<std::int8_t>(b), static_cast<std::int8_t>(c),
            static_cast<std::int8_t>(d)};
}

std::tuple<std::uint16_t, std::uint16_t> MathTools::SplitShort(std::uint32_t uCode) {
    return {static_cast<std::uint16_t>(uCode >> 16), static_cast<std::uint16_t>(uCode)};
}

std::string MathTools::GetIntTime(std::int32_t iNum, const std::string& strFormat) {
    // strFormat has no effect on 0 to 99; negative numbers and those from 100 use it.
    if (iNum >= 0 && iNum <= 99) return CompositeFormat::FormatValue(iNum, "D2");
    return CompositeFormat::FormatValue(iNum, strFormat);
}

}  // namespace tideshell::Launch
