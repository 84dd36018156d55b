// Collision bodies: a convex model polygon of the body's own, its rigid state
// and a bound radius for cheap rejection. Balls, boards, the droid, bricks,
// falling bonuses and cannon shots each own one.
//
// A body keeps no world-space vertex cache: changing the polygon's position
// or angle (through SetAngle) needs no notification.
#pragma once

#include <cmath>

#include "world/collision.h"
#include "world/rigid_polygon.h"
#include "world/vector2.h"

// Bound radius of a body before a shape setter has run.
inline constexpr float kInitialBoundRadius = 900.0f;
// Added to a shape's size to give its bound radius.
inline constexpr float kBoundRadiusMargin = 2.5f;

class CBody
{
  public:
    virtual ~CBody();
    CBody(const CBody&) = delete;
    CBody& operator=(const CBody&) = delete;

    // angle = a (radians) and the orientation matrix with it.
    void SetAngle(float a);
    // Copies the polygon's position.
    void GetPosition(CVector2& out) const;
    // CRigidPolygon::TestOverlap of the two polygons (dt in seconds).
    bool TestOverlap(const CBody& other, float dt) const;
    // CRigidPolygon::Collide of this body's polygon (A) against the other's
    // (B). After the first three resolved collisions of this body the tests
    // also carry kCollideTilt until the next resolved one, so the 4th, 7th,
    // 10th ... resolved collision gets a small random tilt. Misses leave the
    // hit count alone.
    bool Collide(CBody& other, float dt, int flags, CCollisionReport* report);

    // Whether the boxes of the two bound radii around the positions touch:
    // two bodies can only collide when this holds. Inline: the ball pass
    // runs it for every ball and brick of every step. y is tested first:
    // bricks are mostly listed row by row, so the answer for y changes
    // seldom along the list and the branch is well predicted.
    bool BoundsTouch(const CBody& other) const
    {
        const float reach = boundRadius + other.boundRadius;
        return std::fabs(polygon.position.y - other.polygon.position.y) <= reach &&
               std::fabs(polygon.position.x - other.polygon.position.x) <= reach;
    }

    float boundRadius = kInitialBoundRadius;
    int hitCount = 0;      // resolved collisions as the first body, see Collide
    CRigidPolygon polygon; // its vertices point at the model below
    CVector2* model;       // the body's own model points (storage in the shape)
    int modelCount;

  protected:
    // model points at the shape's storage of count points (all (0, 0) until
    // a shape setter builds them); flags 0, no mass.
    CBody(CVector2* model, int count);
};

// A circle approximated by a regular 12-gon whose first point lies at 45
// degrees, (r·sin 45°, r·cos 45°).
class CCircleBody : public CBody
{
  public:
    static constexpr int kPoints = 12;

    CCircleBody();
    // Nothing when r equals the current radius; otherwise builds the 12-gon,
    // radius = r and bound radius = r + 2.5. A radius below 0 (or a 0 after
    // another radius) puts every model point at (0, 0), a point body with
    // bound radius 2.5; a new body's model points are (0, 0) already.
    void SetRadius(float r);
    float GetRadius() const { return m_radius; }
    // The other's radius through SetRadius, the model count and bound radius,
    // then CRigidPolygon::CopyState. The hit count is not copied.
    void CopyFrom(const CCircleBody& other);

  private:
    float m_radius = 0.0f;
    CVector2 m_points[kPoints] = {};
};

// A rectangle whose longer side always lies along the model's x axis.
class CRectBody : public CBody
{
  public:
    static constexpr int kPoints = 4;

    CRectBody();
    // The two sides in either order: nothing when they equal the stored
    // smaller and larger size; otherwise the rectangle of (larger, smaller)
    // and bound radius = smaller/2 + larger/2 + 2.5. A side below 0 is taken
    // as 0 (a flat or point body).
    void SetSize(float a, float b);
    float GetSmallerSize() const { return m_smaller; }
    float GetLargerSize() const { return m_larger; }
    // As CCircleBody::CopyFrom.
    void CopyFrom(const CRectBody& other);

  private:
    float m_smaller = 0.0f;
    float m_larger = 0.0f;
    CVector2 m_points[kPoints] = {};
};

// An equilateral triangle in a circle of the radius, apex upwards on screen:
// (0, -r), (-0.866r, 0.5r), (0.866r, 0.5r).
class CTriangleBody : public CBody
{
  public:
    static constexpr int kPoints = 3;

    CTriangleBody();
    // As CCircleBody::SetRadius, with 3 points.
    void SetRadius(float r);
    float GetRadius() const { return m_radius; }
    // As CCircleBody::CopyFrom.
    void CopyFrom(const CTriangleBody& other);

  private:
    float m_radius = 0.0f;
    CVector2 m_points[kPoints] = {};
};
