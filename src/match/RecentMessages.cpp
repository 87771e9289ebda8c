/*
 * Fetches the menu's notice and tracks whether the player has opened it. Start picks the language
 * and launches GetMessage, which hands a good reply to ReceiveNotice; that keeps the text, lights
 * the red dot if it is new and sets messageReady. ShowMessage acts only after that.
 */
#include "src/match/RecentMessages.h"

#include "engine/log/ControlText.h"
#include "engine/log/Log.h"
#include "engine/net/Http.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/profile/WebReplies.h"

namespace kestrune {

void RecentMessages::Start() {
    language = MyPlayerPrefs::GetString("language");
    if (RedDotImage) RedDotImage->SetActive(false);
    StartTask(GetMessage());
}

const char* RecentMessages::StoredKey() const {
    // Each language has its own stored text, so opening one notice does not mark the other as
    // read. Any language but Chinese uses the English key.
    return language == "Chinese" ? "messages_chinese" : "messages_english";
}

engine::Task RecentMessages::GetMessage() {
    const auto url = NoticeUrl(WebHostSetting(), language == "Chinese");
    if (!url) {
        engine::Log::Write("woe " + url.error().message);
        co_return;
    }
    const engine::HttpResponse reply = co_await engine::HttpGet(gameObject().world(), *url);
    if (!reply.ok()) {
        engine::Log::Write("woe notice request failed: " + reply.error);
        co_return;
    }
    ReceiveNotice(reply.body);
}

void RecentMessages::ReceiveNotice(const std::string& body) {
    // Without a notice the button stays inert.
    auto notice = ParseNoticeReply(body);
    if (!notice) {
        engine::Log::Write("woe " + notice.error().message);
        return;
    }
    displayedMessage = std::move(*notice);
    if (MyPlayerPrefs::GetString(StoredKey()) != displayedMessage && RedDotImage) RedDotImage->SetActive(true);
    messageReady = true;
}

void RecentMessages::ShowMessage() {
    if (!messageReady) return;
    // The text is stored as received, not as stripped for the popup, because ReceiveNotice
    // compares it with the next unstripped notice.
    MyPlayerPrefs::SetString(StoredKey(), displayedMessage);
    if (RedDotImage) RedDotImage->SetActive(false);
    // The web service's text, drawn without controls; its lines stay.
    if (localData) localData->CreatePopup(popupMsgPrefab, engine::StripControls(displayedMessage, true));
}

}  // namespace kestrune
