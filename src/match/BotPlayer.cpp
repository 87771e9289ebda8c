/*
 * Holds one in-memory switch that starts off and keeps its last set value.
 */
#include "src/match/BotPlayer.h"

namespace kestrune {

namespace {
bool botPlayerForThisRun = false;
}

void SetBotPlayerForThisRun(bool on) { botPlayerForThisRun = on; }
bool BotPlayerForThisRun() { return botPlayerForThisRun; }

}  // namespace kestrune
