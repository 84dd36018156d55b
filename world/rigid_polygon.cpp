/*
 * Builds box and ellipse outlines, works out mass and inertia from an outline, and keeps these
 * numbers consistent in a rigid state. SetDensity and SetMass both refresh the inverses, so a
 * quantity of 0 has the inverse 0 and behaves as if infinitely heavy. The vertices are borrowed
 * from the owner, and CopyState writes into them.
 */
#include "world/rigid_polygon.h"

#include <cmath>

float PolygonMass(const CVector2* vertices, int n, float density)
{
    if (vertices == nullptr || n < 3) {
        return 5.0f * density;
    }
    float area = 0.0f;
    CVector2 p = vertices[n - 1];
    for (int i = 0; i < n; ++i) {
        const CVector2& v = vertices[i];
        // The absolute value makes the winding irrelevant. A box of 2 by 4 has corners (±1, ±2),
        // each of its four edges gives 4, and 0.5 · 16 is the area 8.
        area += std::fabs(Vec2Cross(p, v));
        p = v;
    }
    return 0.5f * area * density;
}

float PolygonInertia(const CVector2* vertices, int n, float mass)
{
    if (vertices == nullptr || n <= 1) {
        return 0.0f;
    }
    float weighted = 0.0f;
    float weights = 0.0f;
    CVector2 p = vertices[n - 1];
    for (int i = 0; i < n; ++i) {
        const CVector2& v = vertices[i];
        const float c = std::fabs(Vec2Cross(p, v));
        // For the same 2 by 4 box the bracket is 13 or 7, on average 10, so the result is mass ·
        // 10 / 6.
        weighted += c * (Vec2Dot(p, p) + Vec2Dot(p, v) + Vec2Dot(v, v));
        weights += c;
        p = v;
    }
    // A polygon without area (a segment or a point through the origin) has
    // no weights; its inertia is 0 rather than 0 / 0.
    if (weights <= 0.0f) {
        return 0.0f;
    }
    return mass / 6.0f * weighted / weights;
}

void MakeRectPolygon(CVector2* out, float w, float h)
{
    if (out == nullptr) {
        return;
    }
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    out[0] = {-hw, -hh};
    out[1] = {hw, -hh};
    out[2] = {hw, hh};
    out[3] = {-hw, hh};
}

void MakeRegularPolygon(CVector2* out, int n, float rx, float ry)
{
    if (out == nullptr || n <= 0) {
        return;
    }
    if (n == 1) {
        out[0] = {0.0f, 0.0f};
        return;
    }
    for (int i = 0; i < n; ++i) {
        // With n = 4 the angles are 135, 225, 315 and 405 degrees, so the first point is about
        // (0.71·rx, -0.71·ry). The points run the opposite way round to those of MakeRectPolygon.
        const float theta = static_cast<float>(2 * i + 3) * kPhysicsPi / static_cast<float>(n);
        out[i] = {rx * std::sin(theta), ry * std::cos(theta)};
    }
}

namespace
{

float Inverse(float x)
{
    return x > 0.0f ? 1.0f / x : 0.0f;
}

} // namespace

CRigidPolygon::CRigidPolygon(CVector2* vertices_, int count_, int flags_)
    : position(), vertices(vertices_), count(count_), velocity(), density(0.0f), mass(0.0f),
      inertia(0.0f), invMass(0.0f), invInertia(0.0f), angle(0.0f), angularVelocity(0.0f),
      flags(flags_), orientation(0.0f)
{
    SetDensity(0.0f);
}

CRigidPolygon::~CRigidPolygon()
{
    vertices = nullptr;
    count = 0;
}

void CRigidPolygon::SetDensity(float d)
{
    mass = 0.0f;
    inertia = 0.0f;
    invMass = 0.0f;
    invInertia = 0.0f;
    density = d;
    if (d > 0.0f && vertices != nullptr && count > 0) {
        mass = PolygonMass(vertices, count, d);
        inertia = PolygonInertia(vertices, count, mass);
        invMass = Inverse(mass);
        invInertia = Inverse(inertia);
    }
}

void CRigidPolygon::SetMass(float m)
{
    // Written as a negated test so that NaN becomes 0 too.
    if (!(m > 0.0f)) {
        m = 0.0f;
    }
    mass = m;
    inertia = PolygonInertia(vertices, count, m);
    invMass = Inverse(mass);
    invInertia = Inverse(inertia);
}

void CRigidPolygon::CopyState(const CRigidPolygon& other)
{
    if (other.count != count) {
        return;
    }
    // Two polygons may share one model; then there is nothing to copy.
    if (vertices != nullptr && other.vertices != nullptr && vertices != other.vertices) {
        for (int i = 0; i < count; ++i) {
            vertices[i] = other.vertices[i];
        }
    }
    velocity = other.velocity;
    position = other.position;
    density = other.density;
    mass = other.mass;
    inertia = other.inertia;
    invMass = other.invMass;
    invInertia = other.invInertia;
    angle = other.angle;
    angularVelocity = other.angularVelocity;
    orientation = other.orientation;
    flags = other.flags;
}

bool CRigidPolygon::IsImmovable() const
{
    // Both bits must be set. The ball flags 0x1d hold 0x4 but not 0x2, so a ball with mass stays
    // movable.
    return mass < kMinMovableMass ||
           (flags & (kMotionNoLinear | kMotionNoAngular)) == (kMotionNoLinear | kMotionNoAngular);
}
