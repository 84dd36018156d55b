/*
 * Does the trigonometry and square roots of the physics vectors: building and combining
 * orientation matrices, turning a vector and normalising one in place.
 */
#include "world/vector2.h"

#include <cmath>

CMatrix2::CMatrix2(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m00 = c;
    m01 = s;
    m10 = -s;
    m11 = c;
}

CMatrix2 Mat2Multiply(const CMatrix2& a, const CMatrix2& b)
{
    return {a.m00 * b.m00 + a.m01 * b.m01, a.m00 * b.m10 + a.m01 * b.m11,
            a.m10 * b.m00 + a.m11 * b.m01, a.m10 * b.m10 + a.m11 * b.m11};
}

void RotateVector(CVector2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Both old values are kept, since v.x is overwritten before v.y is worked out from it.
    const float x = v.x;
    const float y = v.y;
    v.x = x * c - y * s;
    v.y = x * s + y * c;
}

float Vec2Normalize(CVector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length == 0.0f) {
        return 0.0f;
    }
    v.x /= length;
    v.y /= length;
    return length;
}
