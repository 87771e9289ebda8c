/*
 * Shows a timed line when the profile's level rises. Start records the level and money as the
 * baseline; each Update compares against them, then records the new values.
 */
#include "src/frontend/LevelUpNotice.h"

#include <string>

#include "engine/scene/Time.h"
#include "engine/ui/Text.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/PlayerDatas.h"

namespace kestrune {

void LevelUpNotice::Start() {
    if (localData) {
        shownLevel = localData->myData.xpLevel;
        shownMoney = localData->myData.money;
    }
    if (label) label->SetEnabled(false);
}

void LevelUpNotice::Update() {
    if (!localData || !label) return;
    const SaveData& data = localData->myData;
    if (data.xpLevel > shownLevel) {
        // The coins shown are the whole change in money since the previous update: 300 to 350
        // reads +50. Several levels gained at once make one line.
        label->text = CustomFunctions::TranslateText("Level up!") + " " + CustomFunctions::TranslateText("Level") +
                      " " + std::to_string(data.xpLevel) + "  +" + std::to_string(data.money - shownMoney) +
                      CustomFunctions::TranslateText(" coins!");
        label->SetEnabled(true);
        // A further level-up while the line is showing restarts its time.
        left = showSeconds;
    }
    shownLevel = data.xpLevel;
    shownMoney = data.money;
    if (left > 0) {
        left -= engine::Time::deltaTime();
        if (left <= 0) label->SetEnabled(false);
    }
}

}  // namespace kestrune
