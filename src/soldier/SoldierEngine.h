#pragma once

// The engine parts the soldier's sources use, in one place: while physics and the settings store are
// being built, their stand-ins are included here instead.
#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/match/EngineStandIns.h"
#include "src/match/PrefsStandIn.h"
#include "src/soldier/PhysicsStandIn.h"
#include "engine/render/MeshRenderer.h"
