#pragma once

namespace engine {

// Game time of the current world. During FixedUpdate and physics callbacks deltaTime is the fixed step.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float timeSinceLevelLoad();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int frameCount();
    static bool inFixedTimeStep();

    static constexpr float fixedStep = 0.02f;
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double levelLoadTime = 0;
    float timeScale = 1;
    int frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
