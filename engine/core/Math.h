/*
 * Supplies the plain float arithmetic for positions, scales, colours and areas. Operators return
 * new values, apart from the compound assignments and the mutable index of Vector2, which change
 * their object. Matrix4x4 ties the vectors together: TranslateScale builds a matrix from two of
 * them, multiplication chains matrices, MultiplyPoint applies the result to a point, and
 * AffineInverse leads back the other way.
 */
#pragma once
// Small value types of the engine: vectors, colour, rectangle, quaternion
// (kept for completeness; transforms use identity rotation) and a 4x4 matrix.
#include <cmath>

namespace engine {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Index 0 gives x and any other index gives y; there is no range check.
    constexpr float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }
    // Compares the floats exactly, without a tolerance, so two results that differ only by
    // rounding are unequal.
    constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vector2 can be passed wherever a Vector3 is expected; z becomes 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    constexpr Vector2 xy() const { return {x, y}; }
    constexpr bool operator==(const Vector3&) const = default;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    constexpr bool operator==(const Quaternion&) const = default;
};

struct Color {
    // A default colour is opaque white, not the transparent black of clear().
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    constexpr bool operator==(const Color&) const = default;
};

// An axis-aligned rectangle by its minimum corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 min() const { return {x, y}; }
    constexpr Vector2 max() const { return {x + width, y + height}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vector2 position() const { return {x, y}; }
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border between two adjoining rectangles lies in one of them only. With x 0 and width 10, 0
    // is inside and 10 is outside. A zero or negative size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// Column-vector convention: p' = M * p. m[row][col].
struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 identity() { return {}; }
    // Scales first and moves afterwards, so the translation itself is not scaled: with s.x 2 and
    // t.x 10, a point at x 3 lands at 3 * 2 + 10 = 16.
    static Matrix4x4 TranslateScale(Vector3 t, Vector3 s) {
        Matrix4x4 r;
        r.m[0][0] = s.x; r.m[1][1] = s.y; r.m[2][2] = s.z;
        r.m[0][3] = t.x; r.m[1][3] = t.y; r.m[2][3] = t.z;
        return r;
    }
    // The right operand acts on a point first: (A * B) applied to p is A applied to B applied to
    // p. Swapping the operands generally gives a different transform.
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
    // Treats the point as having w = 1, so the translation column is added in full. The last row
    // is not read and there is no division by w, which suits affine matrices only.
    Vector3 MultiplyPoint(Vector3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    // Inverse of an affine matrix (last row 0 0 0 1).
    Matrix4x4 AffineInverse() const {
        // The upper 3x3 block is inverted as its adjugate divided by the determinant. For a
        // uniform scale of 2 the determinant is 8 and each diagonal cofactor is 4, which gives 4 /
        // 8 = 0.5.
        const float a = m[0][0], b = m[0][1], c = m[0][2];
        const float d = m[1][0], e = m[1][1], f = m[1][2];
        const float g = m[2][0], h = m[2][1], i = m[2][2];
        const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
        Matrix4x4 r;
        // A block that flattens space, such as one with a zero scale on an axis, has no inverse;
        // the caller then gets the identity matrix, not infinities.
        if (det == 0) return r;
        const float k = 1 / det;
        r.m[0][0] = (e * i - f * h) * k; r.m[0][1] = (c * h - b * i) * k; r.m[0][2] = (b * f - c * e) * k;
        r.m[1][0] = (f * g - d * i) * k; r.m[1][1] = (a * i - c * g) * k; r.m[1][2] = (c * d - a * f) * k;
        r.m[2][0] = (d * h - e * g) * k; r.m[2][1] = (b * g - a * h) * k; r.m[2][2] = (a * e - b * d) * k;
        // The translation has to be undone in the inverted space, so this needs the finished 3x3
        // block. With scale 2 and translation 10 it becomes -(0.5 * 10) = -5, which takes 12 back
        // to 1.
        for (int row = 0; row < 3; ++row)
            r.m[row][3] = -(r.m[row][0] * m[0][3] + r.m[row][1] * m[1][3] + r.m[row][2] * m[2][3]);
        return r;
    }
};

} // namespace engine
