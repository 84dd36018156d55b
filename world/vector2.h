// Small 2-D vector and matrix maths of the physics, all in single precision.
//
// Conventions of the whole physics: positions in playfield pixels with y
// growing downwards, velocities in pixels per second, angles in radians, and a
// positive angle turns a body counter-clockwise on the screen.
#pragma once

struct CMatrix2;

struct CVector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr CVector2() = default;
    constexpr CVector2(float ax, float ay) : x(ax), y(ay) {}

    // (m00·x + m01·y, m10·x + m11·y): a model-frame vector into the frame the
    // orientation matrix m describes (model to playfield for a body).
    static CVector2 Transform(const CVector2& v, const CMatrix2& m);
    // (m00·x + m10·y, m01·x + m11·y): the inverse of Transform for a rotation.
    static CVector2 TransformTransposed(const CVector2& v, const CMatrix2& m);
    // v becomes Transform(v, m).
    static void TransformInPlace(CVector2& v, const CMatrix2& m);

    constexpr CVector2 operator+(const CVector2& o) const { return {x + o.x, y + o.y}; }
    constexpr CVector2 operator-(const CVector2& o) const { return {x - o.x, y - o.y}; }
    constexpr CVector2 operator-() const { return {-x, -y}; }
    constexpr CVector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr CVector2& operator+=(const CVector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr CVector2& operator-=(const CVector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr CVector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const CVector2& o) const = default;
};

constexpr CVector2 operator*(float s, const CVector2& v)
{
    return {v.x * s, v.y * s};
}

// Dot product.
constexpr float Vec2Dot(const CVector2& a, const CVector2& b)
{
    return a.x * b.x + a.y * b.y;
}
// The 2-D cross product a.x·b.y - a.y·b.x.
constexpr float Vec2Cross(const CVector2& a, const CVector2& b)
{
    return a.x * b.y - a.y * b.x;
}

// A 2x2 matrix of four floats in row order.
struct CMatrix2 {
    float m00 = 1.0f;
    float m01 = 0.0f;
    float m10 = 0.0f;
    float m11 = 1.0f;

    // The identity.
    constexpr CMatrix2() = default;
    constexpr CMatrix2(float a00, float a01, float a10, float a11)
        : m00(a00), m01(a01), m10(a10), m11(a11)
    {
    }
    // The orientation matrix of an angle a in radians: (cos a, sin a, -sin a,
    // cos a), from float cosine and sine. Transform with it turns a vector
    // counter-clockwise on the screen (y down) by a.
    explicit CMatrix2(float angle);

    constexpr bool operator==(const CMatrix2& o) const = default;
};

// pi as a float: the float nearest to pi, which is also the float 4·atan(1).
inline constexpr float kPhysicsPi = 3.14159265358979f;

// The matrix C with c_ij = a_i0·b_j0 + a_i1·b_j1: a times the transpose of b.
// For two orientation matrices it is the orientation of (angle a - angle b).
CMatrix2 Mat2Multiply(const CMatrix2& a, const CMatrix2& b);

// v becomes (x·cos a - y·sin a, x·sin a + y·cos a). Note the sense: on the
// y-down screen this turns clockwise for a positive angle, the opposite of
// CMatrix2 (angle); the re-aiming of balls is written against this sense.
void RotateVector(CVector2& v, float angle);

// Divides v by its length and returns the length. A zero vector is left as it
// is and gives 0, so callers never divide by zero.
float Vec2Normalize(CVector2& v);

inline CVector2 CVector2::Transform(const CVector2& v, const CMatrix2& m)
{
    return {m.m00 * v.x + m.m01 * v.y, m.m10 * v.x + m.m11 * v.y};
}

inline CVector2 CVector2::TransformTransposed(const CVector2& v, const CMatrix2& m)
{
    return {m.m00 * v.x + m.m10 * v.y, m.m01 * v.x + m.m11 * v.y};
}

inline void CVector2::TransformInPlace(CVector2& v, const CMatrix2& m)
{
    v = Transform(v, m);
}
