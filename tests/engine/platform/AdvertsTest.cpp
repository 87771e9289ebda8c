/*
 * Checks the client side of adverts: reading the service's JSON answer, the unit ids allowed in a
 * request path, and the life of an advert from LoadAd through Show to its closing. A loopback
 * server plays the advertising service, and a presenter that only stores its callback plays the
 * panel on screen, so a test decides when and how a showing ends. Events go to a Recorder, whose
 * list is then compared in order. Answers arrive while the world is stepped.
 */
#include "engine/platform/Adverts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"

using namespace engine;
using namespace engine::testing;
using namespace std::chrono_literals;

namespace {

const char* const goodRewarded =
    R"({"kind":"rewarded","title":"Fight in Town!","text":"Streets and roofs","titleChinese":"在小城开战！",)"
    R"("duration":2,"picture":"map2","reward":{"type":"coins","amount":1}})";

TEST(AdvertAnswer, ReadsTheFieldsAndRefusesEveryMalformedAnswer) {
    auto good = ParseAdvertAnswer(goodRewarded);
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->kind, AdvertKind::Rewarded);
    EXPECT_EQ(good->title, "Fight in Town!");
    EXPECT_EQ(good->titleChinese, "在小城开战！");
    EXPECT_EQ(good->textChinese, "");
    EXPECT_FLOAT_EQ(good->duration, 2);
    EXPECT_EQ(good->picture, "map2");
    EXPECT_EQ(good->rewardType, "coins");
    auto interstitial = ParseAdvertAnswer(R"({"kind":"interstitial","title":"a","text":"b","duration":60})");
    ASSERT_TRUE(interstitial) << interstitial.error();
    EXPECT_EQ(interstitial->kind, AdvertKind::Interstitial);

    const std::string longTitle(201, 'x');
    // Each pair is a body and a piece of the error it must cause. The last body is 17 KB of blanks
    // and must fail for its length, not for lacking an object, so the size has to be checked
    // before the parsing. A duration of 60 is accepted above, while 61 is refused.
    const std::pair<std::string, std::string> bad[] = {
        {"", "not a JSON object"},
        {"hello", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {R"({"kind":"rewarded","title":"a","text":"b"})", "no duration"},
        {R"({"kind":"video","title":"a","text":"b","duration":3})", "unknown kind"},
        {R"({"kind":"rewarded","text":"b","duration":3})", "no title"},
        {R"({"kind":"rewarded","title":7,"text":"b","duration":3})", "title is not a text"},
        {R"({"kind":"rewarded","title":")" + longTitle + R"(","text":"b","duration":3})", "title is too long"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":"3"})", "no duration"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":0.5})", "duration out of range"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":61})", "duration out of range"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":-1e308})", "duration out of range"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":3,"picture":"../x"})", "picture name"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":3,"reward":5})", "reward is not an object"},
        {R"({"kind":"rewarded","title":"a","text":"b","duration":3,"reward":{"amount":-1}})", "reward amount"},
        {std::string(17 * 1024, ' '), "answer too long"},
    };
    for (const auto& [body, why] : bad) {
        // Cuts the body, so that the long ones do not flood the failure output.
        SCOPED_TRACE(body.substr(0, 80));
        auto parsed = ParseAdvertAnswer(body);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().find(why), std::string::npos) << parsed.error();
    }
}

// An id becomes part of the request path, so dots that climb, slashes, a question mark, percent
// escapes and line breaks would change what is requested. A dot inside a name is accepted, and the
// longest id has 64 characters.
TEST(AdvertUnitId, OnlyPlainNamesGoIntoThePath) {
    const std::pair<const char*, bool> cases[] = {
        {"kestrune-rewarded", true},
        {"ca-app-pub-394.1_x", true},
        {"a", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../servers", false},
        {"a/b", false},
        {"a?b=1", false},
        {"a b", false},
        {"a%2e", false},
        {"a\r\nHost: x", false},
    };
    for (const auto& [id, ok] : cases) EXPECT_EQ(IsAdvertUnitId(id), ok) << id;
    EXPECT_TRUE(IsAdvertUnitId(std::string(64, 'a')));
    EXPECT_FALSE(IsAdvertUnitId(std::string(65, 'a')));
}

// The events of one advert, in the order they were raised.
struct Recorder {
    std::vector<std::string> events;
    // The callbacks hold this recorder's address, so it must stay in place and alive for as long
    // as the advert can raise an event.
    void Attach(AdvertUnit& ad) {
        ad.OnAdLoaded = [this] { events.push_back("loaded"); };
        ad.OnAdFailedToLoad = [this](const std::string& m) { events.push_back("failed to load: " + m); };
        ad.OnAdOpening = [this] { events.push_back("opening"); };
        ad.OnAdFailedToShow = [this](const std::string& m) { events.push_back("failed to show: " + m); };
        ad.OnUserEarnedReward = [this](const std::string& type, double amount) {
            // The cast drops the decimals that to_string would write for a double, giving "earned
            // 1 coins" rather than "earned 1.000000 coins".
            events.push_back("earned " + std::to_string(static_cast<int>(amount)) + " " + type);
        };
        ad.OnAdClosed = [this] { events.push_back("closed"); };
    }
};

class Adverts : public NetTest {
protected:
    LoopbackServer server;
    std::function<void(bool)> finish;  // the panel on screen, finished by the test
    int shown = 0;

    void SetUp() override {
        NetTest::SetUp();
        Use("http://127.0.0.1:" + std::to_string(server.port()), 2000ms);
    }
    // The presenter captures this fixture and is handed to static state, so that state is reset
    // before the fixture goes away.
    void TearDown() override { MobileAds::Reset(); }
    void Use(std::string url, std::chrono::milliseconds timeout) {
        AdvertServiceSettings settings;
        settings.serviceUrl = std::move(url);
        settings.timeout = timeout;
        settings.presenter = [this](World&, const AdvertContent&, std::function<void(bool)> finished) {
            ++shown;
            finish = std::move(finished);
        };
        // The callback writes to this local, and the flag is checked right after the call, so
        // completion has to be reported before Initialize returns.
        bool completed = false;
        MobileAds::Initialize(settings, [&] { completed = true; });
        EXPECT_TRUE(completed);
    }
    // Loads the advert and waits for its first event.
    void Load(AdvertUnit& ad, Recorder& r) {
        // Attached before the request, so that an immediate failure is recorded too. The wait then
        // ends on whichever event comes first, good or failed.
        r.Attach(ad);
        ad.LoadAd();
        EXPECT_TRUE(StepUntil(world, [&] { return !r.events.empty(); })) << "no answer in time";
    }
};

// The reward is raised before the close, and one showing uses the advert up: Show without a new
// load raises a failure and does not reach the presenter, so shown stays at 1.
TEST_F(Adverts, ARewardedAdvertThatRunsToItsEndEarnsItsRewardThenCloses) {
    server.SetPage("/ads/unit-1", goodRewarded);
    RewardedAd ad("unit-1");
    Recorder r;
    EXPECT_FALSE(ad.IsLoaded());
    Load(ad, r);
    ASSERT_EQ(r.events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_EQ(ad.content().title, "Fight in Town!");
    ad.Show();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ad.IsShowing());
    ASSERT_TRUE(finish);
    finish(true);
    finish(true);  // a second report changes nothing
    EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening", "earned 1 coins", "closed"}));
    // Shown once: it must be requested again.
    EXPECT_FALSE(ad.IsLoaded());
    ad.Show();
    EXPECT_EQ(r.events.back(), "failed to show: not loaded");
    EXPECT_EQ(shown, 1);
}

// A reward needs both a rewarded advert and a showing that ran to its end; either one alone gives
// just opening and closed.
TEST_F(Adverts, ClosedEarlyOrInterstitialEarnsNothing) {
    server.SetPage("/ads/unit-1", goodRewarded);
    server.SetPage("/ads/unit-2", R"({"kind":"interstitial","title":"a","text":"b","duration":3})");
    RewardedAd rewarded("unit-1");
    Recorder r;
    Load(rewarded, r);
    rewarded.Show();
    finish(false);
    EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening", "closed"}));

    InterstitialAd interstitial("unit-2");
    Recorder i;
    Load(interstitial, i);
    interstitial.Show();
    finish(true);
    EXPECT_EQ(i.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(Adverts, EveryFailureToAnswerIsAFailedLoadAndTheAdvertStaysUnloaded) {
    LoopbackServer silent(LoopbackServer::Mode::Silent);
    server.SetPage("/ads/other-kind", R"({"kind":"interstitial","title":"a","text":"b","duration":3})");
    server.SetPage("/ads/broken", R"({"kind":"rewarded","title":"a")");
    struct Case {
        std::string url;
        std::string unit;
        std::string why;
    };
    const std::string here = "http://127.0.0.1:" + std::to_string(server.port());
    const Case cases[] = {
        {here, "missing", "no advert (status 404)"},
        {here, "broken", "bad answer: answer is not a JSON object"},
        {here, "other-kind", "bad answer: an advert of the other kind"},
        {here, "../ok", "invalid unit id"},
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::RefusedPort()), "unit-1", "refused"},
        {"http://127.0.0.1:" + std::to_string(silent.port()), "unit-1", "timed out"},
        {"", "unit-1", "no advertising service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.unit);
        // The short timeout keeps the case of the silent server brief.
        Use(c.url, 300ms);
        RewardedAd ad(c.unit);
        Recorder r;
        Load(ad, r);
        // Checked before Show, which raises a failure of its own, and before the first element is
        // read.
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].rfind("failed to load: ", 0), 0u) << r.events[0];
        EXPECT_NE(r.events[0].find(c.why), std::string::npos) << r.events[0];
        EXPECT_FALSE(ad.IsLoaded());
        ad.Show();
        EXPECT_EQ(shown, 0);
    }
    // The id that would step up the path was never sent.
    for (const std::string& e : server.Events()) EXPECT_EQ(e.find(".."), std::string::npos) << e;
}

// First an advert dies with its request still under way, and the 30 frames give the answer time to
// arrive. Then one dies while its panel is open. The test still holds the finished callback, so
// calling it must not touch the dead advert: neither the reward nor the close may follow.
TEST_F(Adverts, ADestroyedAdvertRaisesNothingMore) {
    server.SetPage("/ads/unit-1", goodRewarded);
    Recorder r;
    {
        RewardedAd ad("unit-1");
        r.Attach(ad);
        ad.LoadAd();
    }
    StepFrames(world, 30);
    EXPECT_TRUE(r.events.empty());

    auto ad = std::make_unique<RewardedAd>("unit-1");
    Load(*ad, r);
    ad->Show();
    ad.reset();
    finish(true);  // the panel ends after its advert is gone
    EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening"}));
}

}  // namespace
