#include "world/collision.h"

#include <cmath>
#include <utility>

#include "zrt/crt.h"

namespace
{

// The candidate axes of one separating-axis test and their values, in
// fixed plain storage on the stack: a test never allocates, and making the
// set clears nothing.
struct CAxisSet {
    struct Axis {
        float x;
        float y;
    };
    Axis raw[kMaxAxes];
    float values[kMaxAxes];
    int count = 0;
};

// Which side of the line along n the vector v lies on; 0 counts as positive.
bool SideOfNormal(const CVector2& n, const CVector2& v)
{
    return n.y * v.x - n.x * v.y >= 0.0f;
}

// The new velocity of a keep-speed body after a collision, at the speed u
// had. sign is 1 for A and -1 for B: the mad direction of B turns the other
// way, so that each body leaves away from the other.
CVector2 ReaimVelocity(const CVector2& u, const CVector2& n, int flags, float sign)
{
    CVector2 v;
    if ((flags & kCollideMad) != 0) {
        // Between 0.1·pi and 0.899·pi from the tangent, always away from the
        // other body.
        const int k = crt::Rand() % 800;
        const float turn = (static_cast<float>(k) / 1000.0f + 0.1f) * kPhysicsPi;
        v = {n.y, -n.x};
        RotateVector(v, sign * turn);
    } else {
        v = u - n * (2.0f * Vec2Dot(u, n));
        if ((flags & kCollideTilt) != 0) {
            // g lies in [-0.19·pi/4, 0.01·pi/4]; whichever of +g and -g keeps
            // the reflection on its side of the normal line is taken, so a
            // tilt never sends the ball back into the surface.
            const int k = crt::Rand() % 201;
            const float g = (0.01f - static_cast<float>(k) / 1000.0f) * kPhysicsPi / 4.0f;
            CVector2 turned = v;
            RotateVector(turned, g);
            if (SideOfNormal(n, turned) != SideOfNormal(n, v)) {
                turned = v;
                RotateVector(turned, -g);
            }
            v = turned;
        }
    }
    // A zero direction (a body at rest reflected) keeps its zero velocity
    // rather than being divided by its zero length.
    const float lengthSq = Vec2Dot(v, v);
    if (lengthSq > 0.0f) {
        v *= std::sqrt(Vec2Dot(u, u) / lengthSq);
    }
    return v;
}

// Velocity of a body at the offset r from its centre.
CVector2 VelocityAt(const CRigidPolygon& p, const CVector2& r)
{
    return p.velocity + CVector2(r.y, -r.x) * p.angularVelocity;
}

// The bodies of ProjectPolygon and TestAxisOverlap, inlined into the
// separating-axis loop: they run for up to 25 axes of every test.
inline void Project(const CVector2* vertices, int count, const CVector2& axis, float& min,
                    float& max)
{
    float lo = Vec2Dot(vertices[0], axis);
    float hi = lo;
    for (int i = 1; i < count; ++i) {
        const float d = Vec2Dot(vertices[i], axis);
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
    }
    min = lo;
    max = hi;
}

inline bool AxisOverlap(const CVector2& axis, const CVector2* verticesA, int countA,
                        const CVector2* verticesB, int countB, const CMatrix2& relative,
                        const CVector2& offset, const CVector2& relativeVelocity, float lookAhead,
                        float& value)
{
    float minA;
    float maxA;
    float minB;
    float maxB;
    Project(verticesA, countA, CVector2::TransformTransposed(axis, relative), minA, maxA);
    Project(verticesB, countB, axis, minB, maxB);
    const float h = Vec2Dot(offset, axis);
    minA += h;
    maxA += h;
    const float d0 = minA - maxB;
    const float d1 = minB - maxA;
    if (d0 <= 0.0f && d1 <= 0.0f) {
        value = d0 > d1 ? d0 : d1;
        return true;
    }
    const float v = Vec2Dot(relativeVelocity, axis);
    if (std::fabs(v) < kMinAxisSpeed) {
        return false;
    }
    float t0 = -d0 / v;
    float t1 = d1 / v;
    if (t0 > t1) {
        std::swap(t0, t1);
    }
    value = t0 > 0.0f ? t0 : t1;
    if (value < 0.0f) {
        return false;
    }
    return value <= lookAhead;
}

// Largest distance of a vertex from the model origin.
inline float EnclosingRadius(const CVector2* vertices, int count)
{
    float most = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float d = Vec2Dot(vertices[i], vertices[i]);
        most = d > most ? d : most;
    }
    return std::sqrt(most);
}

// FindMinPenetrationAxis over any array of {x, y} axes (the collision test
// keeps its axes in plain storage).
template <class Axis>
bool PickAxis(Axis* axes, float* values, int count, CVector2& normal, float& t)
{
    // A time of impact on any axis: the latest one is when the polygons
    // first touch on every axis at once.
    float impact = 0.0f;
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (values[i] > 0.0f && values[i] > impact) {
            impact = values[i];
            best = i;
        }
    }
    if (best >= 0) {
        normal = {axes[best].x, axes[best].y};
        Vec2Normalize(normal);
        t = impact;
        return true;
    }
    // All overlapping: the axis of least penetration, with depths made
    // comparable by normalising. A zero-length axis (an edge of no length)
    // has no direction and is passed over.
    bool found = false;
    for (int i = 0; i < count; ++i) {
        CVector2 axis(axes[i].x, axes[i].y);
        const float length = Vec2Normalize(axis);
        if (length == 0.0f) {
            continue;
        }
        axes[i].x = axis.x;
        axes[i].y = axis.y;
        values[i] /= length;
        if (!found || values[i] > t) {
            t = values[i];
            normal = axis;
            found = true;
        }
    }
    return found;
}

} // namespace

void ProjectPolygon(const CVector2* vertices, int count, const CVector2& axis, float& min,
                    float& max)
{
    min = 0.0f;
    max = 0.0f;
    if (vertices == nullptr || count <= 0) {
        return;
    }
    Project(vertices, count, axis, min, max);
}

bool TestAxisOverlap(const CVector2& axis, const CVector2* verticesA, int countA,
                     const CVector2* verticesB, int countB, const CMatrix2& relative,
                     const CVector2& offset, const CVector2& relativeVelocity, float lookAhead,
                     float& value)
{
    if (verticesA == nullptr || verticesB == nullptr || countA <= 0 || countB <= 0) {
        return false;
    }
    return AxisOverlap(axis, verticesA, countA, verticesB, countB, relative, offset,
                       relativeVelocity, lookAhead, value);
}

bool FindMinPenetrationAxis(CVector2* axes, float* values, int count, CVector2& normal, float& t)
{
    return PickAxis(axes, values, count, normal, t);
}

bool CollidePolygons(const CVector2* verticesA, int countA, const CVector2& positionA,
                     const CVector2& velocityA, const CMatrix2& orientationA,
                     const CVector2* verticesB, int countB, const CVector2& positionB,
                     const CVector2& velocityB, const CMatrix2& orientationB, CVector2& normal,
                     float& t)
{
    if (verticesA == nullptr || verticesB == nullptr || countA <= 0 || countB <= 0) {
        return false;
    }
    if (countA <= 1 && countB <= 1) {
        return false;
    }
    // Without look-ahead the test can only pass for polygons that overlap or
    // touch now, and polygons whose enclosing circles are apart never do (an
    // edge normal then separates them): such pairs are refused before any
    // axis is made. The margin keeps this on the safe side of rounding.
    if (t <= 0.0f) {
        const float reach = EnclosingRadius(verticesA, countA) + EnclosingRadius(verticesB, countB);
        const CVector2 apart = positionA - positionB;
        const float limit = reach * 1.0001f + 0.001f;
        if (Vec2Dot(apart, apart) > limit * limit) {
            return false;
        }
    }

    // Everything is worked out in B's model frame.
    const CMatrix2 relative = Mat2Multiply(orientationA, orientationB);
    const CVector2 offset = CVector2::TransformTransposed(positionA - positionB, orientationB);
    const CVector2 w = CVector2::TransformTransposed(velocityA - velocityB, orientationB);
    const float lookAhead = t;

    // The candidate axes keep their places in the given order, which decides
    // ties between them; an axis whose place is beyond the last slot is not
    // taken. The test fails as soon as any axis separates, whatever the
    // order, so B's few edge normals, which most often separate a ball from
    // a brick, are made and tried first, before A's many are even made.
    const bool velocityAxis = Vec2Dot(w, w) > kMinRelativeSpeedSq;
    const int ownA = countA > 1 ? countA : 0;
    const int ownB = countB > 1 ? countB : 0;
    const int firstOfB = (velocityAxis ? 1 : 0) + ownA;
    int total = firstOfB + ownB + (countB == 2 ? 1 : 0) + (countA == 2 ? 1 : 0);
    total = total < kMaxAxes ? total : kMaxAxes;
    CAxisSet set;
    set.count = total;
    // Places the axis at slot i and tests it; false when it separates.
    auto put = [&](int i, const CVector2& axis) {
        if (i >= kMaxAxes) {
            return true;
        }
        set.raw[i] = {axis.x, axis.y};
        return AxisOverlap(axis, verticesA, countA, verticesB, countB, relative, offset, w,
                           lookAhead, set.values[i]);
    };
    for (int i = 0; i < ownB; ++i) {
        const CVector2 e = verticesB[i] - verticesB[i == 0 ? countB - 1 : i - 1];
        if (!put(firstOfB + i, {-e.y, e.x})) {
            return false;
        }
    }
    if (velocityAxis && !put(0, {-w.y, w.x})) {
        return false;
    }
    for (int i = 0; i < ownA; ++i) {
        const CVector2 e = verticesA[i] - verticesA[i == 0 ? countA - 1 : i - 1];
        if (!put(firstOfB - ownA + i, CVector2::Transform({-e.y, e.x}, relative))) {
            return false;
        }
    }
    int last = firstOfB + ownB;
    if (countB == 2 && !put(last++, verticesB[1] - verticesB[0])) {
        return false;
    }
    if (countA == 2 && !put(last, CVector2::Transform(verticesA[1] - verticesA[0], relative))) {
        return false;
    }

    CVector2 n;
    float value = 0.0f;
    if (!PickAxis(set.raw, set.values, set.count, n, value)) {
        return false;
    }
    if (Vec2Dot(n, offset) < 0.0f) {
        n = -n;
    }
    normal = CVector2::Transform(n, orientationB);
    t = value;
    return true;
}

int FindSupportPoints(const CVector2& n, float t, const CVector2* vertices, int count,
                      const CVector2& position, const CVector2& velocity,
                      const CMatrix2& orientation, CVector2 out[2])
{
    if (vertices == nullptr || count <= 0) {
        return 0;
    }
    const CVector2 m = CVector2::TransformTransposed(n, orientation);
    float dmin = Vec2Dot(vertices[0], m);
    for (int i = 1; i < count; ++i) {
        const float d = Vec2Dot(vertices[i], m);
        if (d < dmin) {
            dmin = d;
        }
    }
    // Keys across the normal, taken in the playfield frame like the points
    // they order.
    const CVector2 q(-n.y, n.x);
    float keys[2] = {0.0f, 0.0f};
    int found = 0;
    int minSlot = 0;
    int maxSlot = 1;
    for (int i = 0; i < count; ++i) {
        if (!(Vec2Dot(vertices[i], m) < dmin + kSupportTolerance)) {
            continue;
        }
        CVector2 c = position + CVector2::Transform(vertices[i], orientation);
        if (t > 0.0f) {
            c += velocity * t;
        }
        const float key = Vec2Dot(c, q);
        if (found < 2) {
            out[found] = c;
            keys[found] = key;
            ++found;
            if (found == 2) {
                minSlot = keys[0] <= keys[1] ? 0 : 1;
                maxSlot = 1 - minSlot;
            }
        } else if (key < keys[minSlot]) {
            out[minSlot] = c;
            keys[minSlot] = key;
        } else if (key > keys[maxSlot]) {
            out[maxSlot] = c;
            keys[maxSlot] = key;
        }
    }
    return found;
}

CVector2 ClosestPointOnSegment(const CVector2& p, const CVector2& a, const CVector2& b)
{
    const CVector2 d = b - a;
    const float lengthSq = Vec2Dot(d, d);
    if (lengthSq == 0.0f) {
        return a;
    }
    float u = Vec2Dot(p - a, d) / lengthSq;
    if (u < 0.0f) {
        u = 0.0f;
    } else if (u > 1.0f) {
        u = 1.0f;
    }
    return a + d * u;
}

bool FindContactPoints(const CVector2& normal, const CVector2* s0, int count0, const CVector2* s1,
                       int count1, CContactPair out[kMaxContactPairs], int& pairCount)
{
    pairCount = 0;
    if (count0 <= 0 || count1 <= 0) {
        return false;
    }
    if (count0 == 1 && count1 == 1) {
        out[0] = {s0[0], s1[0]};
        pairCount = 1;
        return true;
    }
    const CVector2 q(-normal.y, normal.x);
    // Each side as a segment ordered along q (a single point is a segment of
    // no length).
    CVector2 a0 = s0[0];
    CVector2 a1 = count0 > 1 ? s0[1] : s0[0];
    float min0 = Vec2Dot(a0, q);
    float max0 = Vec2Dot(a1, q);
    if (min0 > max0) {
        std::swap(a0, a1);
        std::swap(min0, max0);
    }
    CVector2 b0 = s1[0];
    CVector2 b1 = count1 > 1 ? s1[1] : s1[0];
    float min1 = Vec2Dot(b0, q);
    float max1 = Vec2Dot(b1, q);
    if (min1 > max1) {
        std::swap(b0, b1);
        std::swap(min1, max1);
    }
    if (min0 > max1 || min1 > max0) {
        return false;
    }
    // The start of the shared range comes from whichever side starts later,
    // the end from whichever ends sooner.
    if (min0 > min1) {
        out[pairCount++] = {a0, ClosestPointOnSegment(a0, b0, b1)};
    } else {
        out[pairCount++] = {ClosestPointOnSegment(b0, a0, a1), b0};
    }
    if (min0 != max0 && min1 != max1) {
        if (max0 < max1) {
            out[pairCount++] = {a1, ClosestPointOnSegment(a1, b0, b1)};
        } else {
            out[pairCount++] = {ClosestPointOnSegment(b1, a0, a1), b1};
        }
    }
    return true;
}

bool FindContacts(const CRigidPolygon& a, const CRigidPolygon& b, const CVector2& normal, float t,
                  CContactPair out[kMaxContactPairs], int& pairCount)
{
    CVector2 s0[2];
    CVector2 s1[2];
    const int count0 = FindSupportPoints(normal, t, a.vertices, a.count, a.position, a.velocity,
                                         a.orientation, s0);
    const int count1 = FindSupportPoints(-normal, t, b.vertices, b.count, b.position, b.velocity,
                                         b.orientation, s1);
    return FindContactPoints(normal, s0, count0, s1, count1, out, pairCount);
}

bool CRigidPolygon::TestOverlap(const CRigidPolygon& other, float dt) const
{
    if (IsImmovable() && other.IsImmovable()) {
        return false;
    }
    CVector2 normal;
    float t = dt;
    return CollidePolygons(vertices, count, position, velocity, orientation, other.vertices,
                           other.count, other.position, other.velocity, other.orientation, normal,
                           t);
}

bool CRigidPolygon::Collide(CRigidPolygon& other, float dt, int collideFlags,
                            CCollisionReport* report)
{
    if (IsImmovable() && other.IsImmovable()) {
        return false;
    }
    CContact contact;
    contact.t = dt;
    if (!CollidePolygons(vertices, count, position, velocity, orientation, other.vertices,
                         other.count, other.position, other.velocity, other.orientation,
                         contact.normal, contact.t)) {
        return false;
    }
    if ((collideFlags & kCollideReportNormal) != 0 && report != nullptr) {
        report->normal = contact.normal;
    }
    contact.a = this;
    contact.b = &other;
    FindContacts(*this, other, contact.normal, contact.t, contact.pairs, contact.pairCount);
    if ((collideFlags & kCollideReportPoint) != 0 && report != nullptr) {
        CVector2 sum;
        for (int i = 0; i < contact.pairCount; ++i) {
            sum += contact.pairs[i].onB;
        }
        if (contact.pairCount > 0) {
            const float n = static_cast<float>(contact.pairCount);
            sum = {sum.x / n, sum.y / n};
        }
        report->point = sum;
    }
    contact.Resolve(collideFlags);
    return true;
}

void CContact::Resolve(int flags)
{
    const CVector2 oldA = a->velocity;
    const CVector2 oldB = b->velocity;
    if (t < 0.0f) {
        CorrectPositions();
    }
    ApplyImpulses();
    if ((flags & kCollideNoReaim) != 0) {
        return;
    }
    if ((a->flags & kMotionKeepSpeed) != 0) {
        a->velocity = ReaimVelocity(oldA, normal, flags, 1.0f);
    }
    if ((b->flags & kMotionKeepSpeed) != 0) {
        b->velocity = ReaimVelocity(oldB, normal, flags, -1.0f);
    }
}

void CContact::CorrectPositions()
{
    if (a == nullptr || b == nullptr) {
        return;
    }
    if (((a->flags | b->flags) & kMotionCorrected) == 0) {
        return;
    }
    for (int i = 0; i < pairCount; ++i) {
        CorrectPoint(pairs[i].onA, pairs[i].onB);
    }
}

void CContact::CorrectPoint(const CVector2& onA, const CVector2& onB)
{
    const bool correctA = (a->flags & kMotionCorrected) != 0;
    const bool correctB = (b->flags & kMotionCorrected) != 0;
    const float k = correctA != correctB ? kCorrectionSingle : kCorrectionShared;
    const CVector2 d = (onB - onA) * k;
    const float s = a->invMass + b->invMass;
    if (!(s > 0.0f)) {
        return;
    }
    if (a->invMass > 0.0f && correctA) {
        a->position += d * (a->invMass / s);
    }
    if (b->invMass > 0.0f && correctB) {
        b->position -= d * (b->invMass / s);
    }
}

void CContact::ApplyImpulses()
{
    if (a == nullptr || b == nullptr) {
        return;
    }
    for (int i = 0; i < pairCount; ++i) {
        ApplyImpulseAt(pairs[i].onA, pairs[i].onB);
    }
}

void CContact::ApplyImpulseAt(const CVector2& onA, const CVector2& onB)
{
    const CVector2 n = -normal; // from A towards B
    const float u = t > 0.0f ? t : 0.0f;
    // The pairs of a time of impact lie where the bodies will be at that
    // time: the arms are taken from the centres there.
    const CVector2 rA = onA - (a->position + a->velocity * u);
    const CVector2 rB = onB - (b->position + b->velocity * u);
    const float vn = Vec2Dot(n, VelocityAt(*b, rB) - VelocityAt(*a, rA));
    if (vn > 0.0f) {
        return; // already separating
    }
    const float crossA = Vec2Cross(rA, n);
    const float crossB = Vec2Cross(rB, n);
    const float k =
        b->invMass + a->invMass + a->invInertia * crossA * crossA + b->invInertia * crossB * crossB;
    if (!(k > 0.0f)) {
        return;
    }
    const float j = -(1.0f + kRestitution) * vn / k;
    const CVector2 impulse = n * j;
    if (b->invMass > 0.0f) {
        if ((b->flags & (kMotionNoLinear | kMotionKeepSpeed)) == 0) {
            b->velocity += impulse * (kImpulseShare * b->invMass);
        }
        if ((b->flags & kMotionNoAngular) == 0) {
            b->angularVelocity -= kImpulseShare * b->invInertia * Vec2Cross(rB, impulse);
        }
    }
    if (a->invMass > 0.0f) {
        if ((a->flags & (kMotionNoLinear | kMotionKeepSpeed)) == 0) {
            a->velocity -= impulse * (kImpulseShare * a->invMass);
        }
        if ((a->flags & kMotionNoAngular) == 0) {
            a->angularVelocity += kImpulseShare * a->invInertia * Vec2Cross(rA, impulse);
        }
    }
}
