/*
 * Provides the vector, quaternion and matrix arithmetic, tolerant comparison and text output.
 * Angles are degrees at the interface and radians inside the trigonometry. Matrices are stored as
 * m[column][row] with the translation in m[3], and act on column vectors, so in a product the
 * right factor applies first, as with quaternions. Euler, eulerAngles and TRS rely on the same
 * quaternion convention and must change together.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

namespace engine {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float WrapDegrees(float d) {
    // fmod keeps the sign, hence the correction below: -90 becomes 270, and 725 becomes 5.
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // Rounding can bring 359.99998 to exactly 360.
    return d >= 360.0f ? 0.0f : d;
}
}  // namespace

Vector3 Vector3::normalized() const {
    float len = magnitude();
    // Vectors too short to have a reliable direction give zero instead of a division by almost
    // nothing.
    return len > 1e-6f ? *this / len : zero();
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    Quaternion qx = AngleAxis(xDeg, Vector3::right());
    Quaternion qy = AngleAxis(yDeg, Vector3::up());
    Quaternion qz = AngleAxis(zDeg, Vector3::forward());
    // Z first, then X, then Y: the rightmost factor applies first.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // A quaternion stores the half angle: 90 degrees about (0, 0, 2) gives about (0, 0, 0.7071,
    // 0.7071).
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. Rounding can push
    // it just above 1, where acos would return NaN.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion Quaternion::normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-9f) return identity();
    return {x / len, y / len, z / len, w / len};
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): rotation matrix elements of q = qy * qx * qz.
    float sinX = 2.0f * (w * x - y * z);
    float ex, ey, ez;
    // The limit is reached about 0.8 degrees from straight up or down; X then snaps to 90 or -90.
    // There Y and Z turn about the same axis, so only their combination can be recovered:
    // Euler(90, 50, 20) reads back as about (90, 30, 0).
    if (std::fabs(sinX) >= 0.9999f) {
        // Gimbal lock: fold Z into Y.
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    // Negative angles come back wrapped, so Euler(-30, 0, 0) reads as about (330, 0, 0).
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

// Expanded form of q * v * conjugate(q), with fewer multiplications than two quaternion products.
// It is a pure rotation only for a unit quaternion.
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

// Columns 0 to 2 are the rotated axes, each multiplied by its scale, so a point is scaled first,
// then rotated, then moved. q must have unit length, or the axes come out distorted.
Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[0][1] = (2 * (xy + wz)) * s.x;
    r.m[0][2] = (2 * (xz - wy)) * s.x;
    r.m[0][3] = 0;
    r.m[1][0] = (2 * (xy - wz)) * s.y;
    r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    r.m[1][2] = (2 * (yz + wx)) * s.y;
    r.m[1][3] = 0;
    r.m[2][0] = (2 * (xz + wy)) * s.z;
    r.m[2][1] = (2 * (yz - wx)) * s.z;
    r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    r.m[2][3] = 0;
    r.m[3][0] = p.x;
    r.m[3][1] = p.y;
    r.m[3][2] = p.z;
    r.m[3][3] = 1;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Row of this matrix times column c of o.
            for (int k = 0; k < 4; ++k) sum += m[k][row] * o.m[c][k];
            r.m[c][row] = sum;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector3 v = MultiplyPoint3x4(p);
    float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    // A w of 0 has no finite point, so the undivided result is returned; w is 1 for matrices from
    // TRS.
    return (w != 0 && w != 1) ? v / w : v;
}

// Leaves out the bottom row, which is enough for matrices built by TRS but not for a projection.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation column, as directions have no position; rotation and scale still
// apply.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
    // Gauss-Jordan on a row-major copy with partial pivoting.
    double a[4][8];
    // The left half starts as the matrix and the right half as the identity. Row operations that
    // turn the left into the identity turn the right into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = (*this)(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Taking the largest remaining entry limits rounding error and handles a zero on the
        // diagonal of an invertible matrix.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // No usable pivot means the matrix is treated as singular, for example after a scale of 0
        // on one axis; the caller gets an all-zero matrix, not an exception.
        if (std::fabs(a[pivot][col]) < 1e-12) {
            Matrix4x4 zero;
            for (auto& column : zero.m)
                for (auto& v : column) v = 0;
            return zero;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out(r, c) = static_cast<float>(a[r][c + 4]);
    return out;
}

// Exact comparison without tolerance, so results that differ by rounding are unequal, and a NaN
// element makes a matrix unequal to itself.
bool Matrix4x4::operator==(const Matrix4x4& o) const {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (m[c][r] != o.m[c][r]) return false;
    return true;
}

bool Approximately(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

bool Approximately(Vector3 a, Vector3 b, float tolerance) {
    return Approximately(a.x, b.x, tolerance) && Approximately(a.y, b.y, tolerance) &&
           Approximately(a.z, b.z, tolerance);
}

bool Approximately(Quaternion a, Quaternion b, float tolerance) {
    // A dot product of 1 or -1 means the same rotation for unit quaternions. The tolerance applies
    // to the cosine of half the angle between them, not to degrees.
    return std::fabs(std::fabs(Quaternion::Dot(a, b)) - 1.0f) <= tolerance;
}

std::string ToString(Vector2 v) {
    char buf[64];
    // Components near the float limit print about 40 characters each; snprintf then cuts the text
    // to fit buf.
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", v.x, v.y);
    return buf;
}

std::string ToString(Vector3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

std::string ToString(Quaternion q) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w);
    return buf;
}

}  // namespace engine
