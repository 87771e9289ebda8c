#pragma once

// The engine parts the soldier's sources use, in one place.
#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/match/EngineStandIns.h"
#include "engine/physics/Physics.h"
#include "src/profile/MyPlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
