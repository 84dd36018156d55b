/*
 * Builds the model points of round, rectangular and triangular bodies and passes their overlap and
 * collision tests on to the rigid polygon. The polygon points at an array inside the shape object,
 * so a size setter rewrites the points in place. CopyFrom runs that setter first, then copies the
 * rest of the state over its result.
 */
#include "world/body.h"

#include <cmath>

namespace
{

// Sizes of 0 or less (and NaN) count as 0.
float NonNegative(float size)
{
    return size > 0.0f ? size : 0.0f;
}

// The regular polygon of a circle or triangle body; a radius of 0 or less
// gives a point body with every model point at (0, 0), so that no model point
// is ever left unset.
void BuildRound(CVector2* points, int n, float r)
{
    if (r > 0.0f) {
        MakeRegularPolygon(points, n, r, r);
        return;
    }
    for (int i = 0; i < n; ++i) {
        points[i] = {0.0f, 0.0f};
    }
}

} // namespace

CBody::CBody(CVector2* model_, int count_)
    : polygon(model_, count_, 0), model(model_), modelCount(count_)
{
}

CBody::~CBody()
{
    // The points lie in the derived shape, which is already destroyed here, so the polygon lets go
    // of them before its own destructor runs.
    polygon.vertices = nullptr;
    polygon.count = 0;
}

void CBody::SetAngle(float a)
{
    polygon.angle = a;
    polygon.orientation = CMatrix2(a);
}

void CBody::GetPosition(CVector2& out) const
{
    out = polygon.position;
}

bool CBody::TestOverlap(const CBody& other, float dt) const
{
    return polygon.TestOverlap(other.polygon, dt);
}

bool CBody::Collide(CBody& other, float dt, int flags, CCollisionReport* report)
{
    const int used = hitCount < 3 ? flags : (flags | kCollideTilt);
    if (!polygon.Collide(other.polygon, dt, used, report)) {
        return false;
    }
    // The tilted hit finds 3 and leaves 1, so it also counts as the first of the next three.
    if (hitCount >= 3) {
        hitCount = 0;
    }
    ++hitCount;
    return true;
}

CCircleBody::CCircleBody() : CBody(m_points, kPoints) {}

void CCircleBody::SetRadius(float r)
{
    if (r == m_radius) {
        return;
    }
    BuildRound(m_points, kPoints, r);
    m_radius = r;
    boundRadius = NonNegative(r) + kBoundRadiusMargin;
}

void CCircleBody::CopyFrom(const CCircleBody& other)
{
    SetRadius(other.m_radius);
    modelCount = other.modelCount;
    // An unsized source still has the initial bound of 900, which SetRadius(0) would not
    // reproduce.
    boundRadius = other.boundRadius;
    polygon.CopyState(other.polygon);
}

CRectBody::CRectBody() : CBody(m_points, kPoints) {}

void CRectBody::SetSize(float a, float b)
{
    float lo = NonNegative(a);
    float hi = NonNegative(b);
    if (lo > hi) {
        const float swap = lo;
        lo = hi;
        hi = swap;
    }
    if (lo == m_smaller && hi == m_larger) {
        return;
    }
    MakeRectPolygon(m_points, hi, lo);
    m_smaller = lo;
    m_larger = hi;
    // Half the sum of the sides is at least the half diagonal, so the corners stay inside: 20 by
    // 143 gives 10 + 71.5 + 2.5 = 84.
    boundRadius = lo / 2.0f + hi / 2.0f + kBoundRadiusMargin;
}

void CRectBody::CopyFrom(const CRectBody& other)
{
    SetSize(other.m_smaller, other.m_larger);
    modelCount = other.modelCount;
    boundRadius = other.boundRadius;
    polygon.CopyState(other.polygon);
}

CTriangleBody::CTriangleBody() : CBody(m_points, kPoints) {}

void CTriangleBody::SetRadius(float r)
{
    if (r == m_radius) {
        return;
    }
    BuildRound(m_points, kPoints, r);
    m_radius = r;
    boundRadius = NonNegative(r) + kBoundRadiusMargin;
}

void CTriangleBody::CopyFrom(const CTriangleBody& other)
{
    SetRadius(other.m_radius);
    modelCount = other.modelCount;
    boundRadius = other.boundRadius;
    polygon.CopyState(other.polygon);
}
