// Convex polygons with a rigid state: pose, velocity, mass, inertia and the
// motion flags that decide how collisions move them. The model polygon lives
// in the owning body (body.h); the collision test and the contact solver are
// in collision.h/.cpp.
#pragma once

#include "world/vector2.h"

struct CCollisionReport;

// Motion flags of a polygon (other bits are ignored by the physics).
inline constexpr int kMotionNoLinear = 0x2;   // impulses leave the linear velocity alone
inline constexpr int kMotionNoAngular = 0x4;  // impulses leave the angular velocity alone
inline constexpr int kMotionCorrected = 0x8;  // overlaps are pushed apart by moving this body
inline constexpr int kMotionKeepSpeed = 0x10; // re-aimed at its old speed after a collision
// What balls are made with: keep speed, positional correction, no rotation
// (bit 1 has no effect).
inline constexpr int kBallMotionFlags = 0x1d;

// Below this mass a polygon is immovable.
inline constexpr float kMinMovableMass = 0.0001f;

// Mass of a polygon of the given density: 5·density with fewer than 3
// vertices, otherwise the area (0.5·Σ|p × v| over the edges, which is the area
// of a convex polygon that contains the origin) times the density.
float PolygonMass(const CVector2* vertices, int n, float density);

// Moment of inertia about the origin of a polygon of the given mass:
// (mass / 6)·Σ c·(p·p + p·v + v·v) / Σ c with c = |p × v| over the edges
// (previous vertex p to vertex v). 0 for a single vertex, and 0 for a
// polygon without area (all weights 0), never NaN.
float PolygonInertia(const CVector2* vertices, int n, float mass);

// The 4 points (-w/2, -h/2), (w/2, -h/2), (w/2, h/2), (-w/2, h/2) in that
// order; nothing when out is null.
void MakeRectPolygon(CVector2* out, float w, float h);

// n points of an ellipse with radii rx, ry: point i (from 0) is
// (rx·sin θi, ry·cos θi) with θi = (2i + 3)·π / n. Nothing when n is 0 or less
// or out is null; one point (0, 0) when n is 1.
void MakeRegularPolygon(CVector2* out, int n, float rx, float ry);

// The rigid state of one convex polygon. A model vertex v lies in the
// playfield at position + CVector2::Transform (v, orientation).
class CRigidPolygon
{
  public:
    // Velocity, angular velocity, angle and position 0, orientation of angle
    // 0, flags as given, then SetDensity (0): no mass.
    CRigidPolygon(CVector2* vertices, int count, int flags);
    // Clears the vertex pointer and count.
    ~CRigidPolygon();
    CRigidPolygon(const CRigidPolygon&) = delete;
    CRigidPolygon& operator=(const CRigidPolygon&) = delete;

    // Mass, inertia and both inverses become 0 and density d; when d > 0 and
    // there are vertices the mass and inertia follow from the polygon.
    void SetDensity(float d);
    // mass = m (0 when m is not above 0), inertia from the polygon, inverses
    // 1 / x when x > 0, else 0. Density is not touched.
    void SetMass(float m);
    // Nothing when the vertex counts differ. Otherwise copies the other's
    // vertex coordinates into this polygon's vertices, then velocity,
    // position, density, mass, inertia, both inverses, angle, angular
    // velocity, orientation and flags.
    void CopyState(const CRigidPolygon& other);

    // Mass below kMinMovableMass, or both kMotionNoLinear and
    // kMotionNoAngular.
    bool IsImmovable() const;

    // Whether the two polygons overlap now or touch within dt seconds of
    // their velocities. False when both are immovable. Changes nothing.
    bool TestOverlap(const CRigidPolygon& other, float dt) const;
    // Tests this polygon (A) against other (B) like TestOverlap and, when
    // they collide, resolves the contact: positional correction, impulses and
    // the re-aiming of keep-speed bodies, under the collision flags of
    // collision.h (kCollide*). report may be null; it is filled only as the
    // flags ask. Returns whether a collision was found and resolved.
    bool Collide(CRigidPolygon& other, float dt, int flags, CCollisionReport* report);

    // The position comes first so that it shares a cache line with the
    // owning body's bound radius: the ball pass reads just these two of every
    // brick in every step.
    CVector2 position;     // centre in playfield pixels
    CVector2* vertices;    // the model in local coordinates, not owned
    int count;             // number of vertices
    CVector2 velocity;     // pixels per second
    float density;         // used only by SetDensity
    float mass;            // 0: no mass
    float inertia;         // about the local origin
    float invMass;         // 1 / mass, 0 when mass is not above 0
    float invInertia;      // 1 / inertia, 0 when inertia is not above 0
    float angle;           // radians, counter-clockwise on screen
    float angularVelocity; // radians per second
    int flags;             // kMotion* bits
    CMatrix2 orientation;  // always CMatrix2 (angle): set both together
};
