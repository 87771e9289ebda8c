#pragma once

namespace kestrune {

// The command line's --bot-player: the bot logic steers the own soldier for this run only. The
// setting "bot" belongs to the settings screen and is neither read for nor written by the flag.
void SetBotPlayerForThisRun(bool on);
bool BotPlayerForThisRun();

}  // namespace kestrune
