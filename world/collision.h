// Collision of two convex polygons: a separating-axis test on swept
// intervals that gives a unit normal and either a penetration depth or a time
// of impact, up to two contact point pairs, and the contact solver
// (positional correction, elastic impulses, re-aiming of keep-speed bodies).
//
// Nothing here allocates; every temporary lives on the stack. Random draws go
// through the calling thread's generator, crt::Rand, in a fixed order, so a
// seeded run is reproducible.
#pragma once

#include "world/rigid_polygon.h"
#include "world/vector2.h"

// Collision flags, the flags argument of CRigidPolygon::Collide and
// CBody::Collide.
inline constexpr int kCollideNoReaim = 0x1;      // keep-speed bodies are not re-aimed (rail ball)
inline constexpr int kCollideMad = 0x2;          // keep-speed bodies leave in a random direction
inline constexpr int kCollideReportNormal = 0x4; // write the normal to the report
inline constexpr int kCollideReportPoint = 0x8;  // write the contact point to the report
inline constexpr int kCollideTilt = 0x10;        // add a small random tilt to a reflection

// Solver constants.
inline constexpr float kMinRelativeSpeedSq = 0.00001f; // below: no velocity axis
inline constexpr float kMinAxisSpeed = 1e-7f;          // below: separated intervals never meet
inline constexpr float kSupportTolerance = 0.001f;
inline constexpr int kMaxAxes = 64;
inline constexpr int kMaxContactPairs = 2;
inline constexpr float kCorrectionShared = 0.5f; // both bodies, or neither, have kMotionCorrected
inline constexpr float kCorrectionSingle = 1.0f; // exactly one has kMotionCorrected
inline constexpr float kRestitution = 1.0f;
inline constexpr float kImpulseShare = 0.9f; // of every velocity change that is applied

// The optional report of CRigidPolygon::Collide.
struct CCollisionReport {
    CVector2 point;  // average of the contact points on B (kCollideReportPoint)
    CVector2 normal; // unit normal from B towards A (kCollideReportNormal)
};

// One contact pair: a point on A and a point on B, in playfield coordinates.
struct CContactPair {
    CVector2 onA;
    CVector2 onB;
};

// The temporary contact record of one resolution.
class CContact
{
  public:
    CRigidPolygon* a = nullptr;
    CRigidPolygon* b = nullptr;
    CContactPair pairs[kMaxContactPairs];
    CVector2 normal; // unit length, from B towards A, playfield frame
    float t = 0.0f;  // above 0: time of impact in seconds; 0 or below: overlap of depth -t
    int pairCount = 0;

    // Corrects overlaps (t < 0), applies the impulses and, unless
    // kCollideNoReaim, re-aims keep-speed bodies at the speed they had before.
    // A draws its random number (if any) before B.
    void Resolve(int flags);
    // Pushes the bodies apart along each pair; only bodies with
    // kMotionCorrected and an inverse mass above 0 move.
    void CorrectPositions();
    void CorrectPoint(const CVector2& onA, const CVector2& onB);
    // Elastic impulses at each pair in order (the second pair sees the
    // velocities the first one changed).
    void ApplyImpulses();
    void ApplyImpulseAt(const CVector2& onA, const CVector2& onB);
};

// The separating-axis test. A and B are given by their model vertices,
// position, velocity and orientation. t comes in as the look-ahead in seconds
// and goes out as the time of impact (above 0) or the negative penetration
// depth (0 or below); normal is the unit normal from B towards A in the
// playfield frame. False when the polygons stay apart for the whole
// look-ahead, when a vertex pointer is missing or a count is 0 or less, and
// when both polygons have at most one vertex.
bool CollidePolygons(const CVector2* verticesA, int countA, const CVector2& positionA,
                     const CVector2& velocityA, const CMatrix2& orientationA,
                     const CVector2* verticesB, int countB, const CVector2& positionB,
                     const CVector2& velocityB, const CMatrix2& orientationB, CVector2& normal,
                     float& t);

// Minimum and maximum of the dot products of the vertices with the axis.
void ProjectPolygon(const CVector2* vertices, int count, const CVector2& axis, float& min,
                    float& max);

// One candidate axis in B's model frame (not normalised). relative is A's
// orientation relative to B's, offset A's position and relative the velocity
// of A against B, both in B's frame. On an overlap value is the larger of the
// two separations (0 or below); on separated intervals it is the time at which
// they meet. False when the intervals stay apart within lookAhead seconds.
bool TestAxisOverlap(const CVector2& axis, const CVector2* verticesA, int countA,
                     const CVector2* verticesB, int countB, const CMatrix2& relative,
                     const CVector2& offset, const CVector2& relativeVelocity, float lookAhead,
                     float& value);

// Picks the axis of the collision from the tested ones: the latest time of
// impact when any axis has one, else the axis of least penetration (axes and
// values are normalised in place). Zero-length axes never give a normal.
// False when no axis can be taken.
bool FindMinPenetrationAxis(CVector2* axes, float* values, int count, CVector2& normal, float& t);

// Up to two vertices of a polygon that lie deepest against the normal n
// (within kSupportTolerance), in playfield coordinates, moved by velocity·t
// when t > 0. With more candidates the two extreme ones across the normal
// are kept. Returns the number written to out.
int FindSupportPoints(const CVector2& n, float t, const CVector2* vertices, int count,
                      const CVector2& position, const CVector2& velocity,
                      const CMatrix2& orientation, CVector2 out[2]);

// Pairs up the support points s0 of A and s1 of B along the normal. False
// (pairCount 0) when either side has none or the two sides do not overlap
// across the normal.
bool FindContactPoints(const CVector2& normal, const CVector2* s0, int count0, const CVector2* s1,
                       int count1, CContactPair out[kMaxContactPairs], int& pairCount);

// The support points of A for the normal and of B for its opposite, then
// FindContactPoints.
bool FindContacts(const CRigidPolygon& a, const CRigidPolygon& b, const CVector2& normal, float t,
                  CContactPair out[kMaxContactPairs], int& pairCount);

// The point of segment a-b closest to p (a for a zero-length segment).
CVector2 ClosestPointOnSegment(const CVector2& p, const CVector2& a, const CVector2& b);
