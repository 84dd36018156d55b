// Shared by the brick and path tests: the 29-value script array a brick is
// made from, written by the test, and a clock the test steps by hand.
#pragma once

#include "engine/clock_source.h"
#include "world/brick.h"
#include "world/prototype.h"
#include "zrt/array_value.h"
#include "zrt/variable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brick_test
{

// A clock that stands where the test puts it; installed as the objects'
// game clock while it lives.
class StepClock final : public CClock
{
  public:
    StepClock() { SetObjectClock(this); }
    ~StepClock() override { SetObjectClock(nullptr); }
    double GetTime() const override { return now; }
    double now = 10000.0;
};

// The values of one brick array, with the defaults of a plain rectangle.
struct BrickSpec {
    std::string name = "b";
    std::vector<std::string> textures;
    int shape = CBrick::kRectangle;
    int hp = 1;
    int maxHp = 1;
    int points = 3;
    int blink = 0;
    int flags = 0;
    std::string bonus;
    float size1 = 40.0f;
    float size2 = 20.0f;
    float x = 400.0f;
    float y = 300.0f;
    float angle = 0.0f;
    float mass = 1.0f;
    float rotationSpeed = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    int group = 0;
    std::vector<std::vector<float>> path;
    int loop = 0;
    int relative = 0;
    int min1 = 0;
    int min2 = 0;
    std::string handlers[5];
};

inline CVariable Int(int v)
{
    CVariable var;
    var.SetInt(v);
    return var;
}

inline CVariable Float(float v)
{
    CVariable var;
    var.SetFloat(v);
    return var;
}

inline CVariable Text(const std::string& v)
{
    CVariable var;
    var.SetString(v);
    return var;
}

// The 29-element script array of the brick; `edit` may change its elements before it is
// handed on (a wrong type, a missing or an extra element).
inline std::unique_ptr<CVariable>
BrickArray(const BrickSpec& s, const std::function<void(CArrayValue::Elements&)>& edit = {})
{
    auto array = std::make_unique<CVariable>("brick");
    array->SetArray();
    CArrayValue& a = *array->GetArray();
    a.AppendCopy(Text(s.name));
    CVariable textures;
    textures.SetArray();
    for (const std::string& t : s.textures)
        textures.GetArray()->AppendString(t);
    a.AppendCopy(textures);
    for (int v : {s.shape, s.hp, s.maxHp, s.points, s.blink, s.flags})
        a.AppendCopy(Int(v));
    a.AppendCopy(Text(s.bonus));
    for (float v :
         {s.size1, s.size2, s.x, s.y, s.angle, s.mass, s.rotationSpeed, s.centreX, s.centreY})
        a.AppendCopy(Float(v));
    a.AppendCopy(Int(s.group));
    CVariable path;
    path.SetArray();
    for (const auto& point : s.path) {
        CVariable p;
        p.SetArray();
        for (float v : point)
            p.GetArray()->AppendCopy(Float(v));
        path.GetArray()->AppendCopy(p);
    }
    a.AppendCopy(path);
    for (int v : {s.loop, s.relative, s.min1, s.min2})
        a.AppendCopy(Int(v));
    for (const std::string& h : s.handlers)
        a.AppendCopy(Text(h));
    if (edit)
        edit(a.GetElements());
    return array;
}

inline std::unique_ptr<CBrick>
MakeBrick(const BrickSpec& s, const std::function<void(CArrayValue::Elements&)>& edit = {})
{
    auto array = BrickArray(s, edit);
    return std::make_unique<CBrick>(array->GetArray()->GetElements());
}

} // namespace brick_test
