// The scenes of the physics benchmark. A scene has a runner for our physics
// and, when the program is built with Box2D, one for Box2D; each runner builds
// its scene, steps it the given number of times and reports the time of the
// stepping alone. To add a scene, define its runners in a file of its own
// (the Box2D half in a file ending in _box2d.cpp) and register them with the
// two registrar types below, under one name.
#pragma once

#include <string>
#include <vector>

struct CBenchResult {
    double microsPerStep = 0.0;
    std::string summary; // a line of what the scene ended as, to compare the two
};

using BenchRunner = CBenchResult (*)(int steps);

struct CBenchScene {
    std::string name;
    int steps = 0;
    BenchRunner ours = nullptr;
    BenchRunner box2d = nullptr; // null without Box2D
};

// Processor time of the calling thread in microseconds. Runners time their
// steps with it rather than with a wall clock, so that on a busy machine the
// time the thread waited for a processor is not counted for either side.
double ThreadMicros();

// Every registered scene, in the order of their names.
std::vector<CBenchScene>& BenchScenes();

// Registers the runner of our physics for a scene of that many steps.
struct COurSceneRegistrar {
    COurSceneRegistrar(const char* name, int steps, BenchRunner run);
};

// Registers the Box2D runner of a scene (which may be registered before or
// after our own half).
struct CBox2dSceneRegistrar {
    CBox2dSceneRegistrar(const char* name, BenchRunner run);
};
