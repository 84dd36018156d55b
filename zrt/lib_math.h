// The math set: rand, arand and thin wrappers over the C library's
// double-precision functions.
#pragma once

#include "zrt/system_function.h"

#include <cstdint>
#include <memory>
#include <vector>

// rand and arand: each object keeps its own generator. Built, it seeds the
// C library's generator from the calendar time and the tick count and takes
// its start seed from that generator's next value; every 51st call after a
// reseed reseeds from clock() and the calendar time.
class CRandomFunction : public CSystemFunction
{
  public:
    // absolute: arand, which returns the absolute value of each step.
    CRandomFunction(const char* name, int32_t startMultiplier, bool absolute);

    bool Call(std::vector<CArgRef>& args, CVariable& result) override;

    // Sets the seed and restarts the count towards the next reseed.
    void Seed(int32_t seed);

    // One step of the generator, as a call gives it.
    int32_t Next();

  private:
    uint32_t m_seed;
    int32_t m_calls = 0;
    bool m_absolute;
};

// The 23 function objects of the set in the order they are registered.
std::vector<std::unique_ptr<CSystemFunction>> CreateMathFunctions();
