/*
 * Drives the loadout screen through its WeaponsManager and checks what the dropdowns show and what
 * lands in the stored preferences. Open writes the mode, builds the scene in a new world from the
 * fixture's assets and fetches the manager; tests then set dropdown values and read labels, lock
 * images and preferences back. Preferences and save data have to be written before Open when the
 * screen should start from them. Opening again replaces the world, so pointers to the old scene's
 * widgets must not be used afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/frontend/WeaponsManager.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/LoadoutScene.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

// The loadout screen as `kestrune --loadout` builds it from the assets.
class Loadout : public testing::ProfileFolders {
protected:
    LoadoutAssets assets;
    std::unique_ptr<engine::World> world;
    WeaponsManager* manager = nullptr;

    // The base class goes first, so the profile folders are set up before anything else in the
    // fixture runs.
    void SetUp() override {
        ProfileFolders::SetUp();
        auto loaded = LoadLoadoutAssets();
        ASSERT_TRUE(loaded) << loaded.error;
        assets = *loaded.value;
    }
    // The world is destroyed first, so the scene's objects are gone before the base class takes
    // the profile folders down.
    void TearDown() override {
        world.reset();
        ProfileFolders::TearDown();
    }
    // Builds the screen for one mode and runs one frame. The mode is written first because the
    // screen takes it from the preferences, not from an argument.
    void Open(int mode) {
        MyPlayerPrefs::SetInt("weaponMode", mode);
        world = std::make_unique<engine::World>();
        // The builder gets a pointer to the fixture's assets, not a copy, so a test can change a
        // weapon and call Open to see the effect. The assets must outlive the world, which
        // TearDown sees to.
        const LoadoutAssets* source = &assets;
        world->RegisterScene(loadoutSceneIndex, "Loadout",
                             [source](engine::World& w) { BuildLoadoutScene(w, *source); });
        ASSERT_TRUE(world->LoadSceneNow(loadoutSceneIndex));
        world->Step(0.02f);
        manager = engine::GameObject::Find("Loadout")->GetComponent<WeaponsManager>();
    }
    static std::vector<std::string> Labels(const engine::Dropdown& d) {
        std::vector<std::string> out;
        for (const auto& o : d.options) out.push_back(o.text);
        return out;
    }
    // The lock is the image on the dropdown's first child, so this relies on that child staying
    // first. The object stays in place; it is the component's enabled flag that changes.
    static bool LockShown(const engine::Dropdown& d) {
        return d.transform().GetChild(0)->gameObject().GetComponent<engine::Image>()->enabled();
    }
    // Turns a weapon id into its place in the dropdown, as the two differ. An id that is not
    // listed fails the test but still returns 0, because ASSERT cannot be used in a function that
    // returns a value.
    int OptionOf(const std::vector<int>& ids, int id) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return static_cast<int>(i);
        ADD_FAILURE() << "no option for weapon " << id;
        return 0;
    }
};

TEST_F(Loadout, AFreshProfileMarksWhatItLacksAndLocksAkm) {
    Open(0);
    ASSERT_TRUE(manager->primaryWeaponDropdown);
    EXPECT_FALSE(manager->secondaryWeaponsDropdown);
    EXPECT_FALSE(manager->perksDropdown);
    EXPECT_FALSE(manager->perkText);
    EXPECT_EQ(Labels(*manager->primaryWeaponDropdown),
              (std::vector<std::string>{"M4", "Akm (Level 2)", "SKS (Level 4)", "Mp5 (Level 6)", "G36C (Level 10)",
                                        "G3A4 (Level 12)", "M107 (Level 15)", "S686", "Uzi (Shop)", "VSS (Shop)"}));
    // A known value is stored first, so that finding it unchanged after a locked choice shows that
    // the choice was not written.
    MyPlayerPrefs::SetInt("mainGun", 0);
    manager->primaryWeaponDropdown->SetValue(OptionOf(manager->primaryWeaponIds, 3));
    EXPECT_TRUE(LockShown(*manager->primaryWeaponDropdown));
    EXPECT_EQ(MyPlayerPrefs::GetInt("mainGun"), 0);
    // The first attachment entry is written even for a weapon the profile lacks.
    EXPECT_EQ(MyPlayerPrefs::GetInt("gun3AttachmentRaw"), 0);
    // Asks for the key itself, so the check does not depend on what GetInt gives for a key that
    // was never stored.
    EXPECT_TRUE(MyPlayerPrefs::LoadData().intDict.ContainsKey("gun3Attachment"));

    manager->primaryWeaponDropdown->SetValue(OptionOf(manager->primaryWeaponIds, 9));
    EXPECT_FALSE(LockShown(*manager->primaryWeaponDropdown));
    EXPECT_EQ(MyPlayerPrefs::GetInt("mainGun"), 9);
    // Two values are kept for one choice: mainGun holds the weapon's id, mg its position in the
    // dropdown.
    EXPECT_EQ(MyPlayerPrefs::GetInt("mg"), OptionOf(manager->primaryWeaponIds, 9));
    EXPECT_EQ(manager->attachmentIds, std::vector<int>{0});  // a shotgun has no magazine to extend

    manager->primaryWeaponDropdown->SetValue(OptionOf(manager->primaryWeaponIds, 11));
    // Ids and labels run in the same order, so for this weapon entry 0 is attachment 3, shown as
    // Default Scope, and the last entry is attachment 5, Extended Mag.
    EXPECT_EQ(manager->attachmentIds, (std::vector<int>{3, 1, 2, 5}));
    EXPECT_EQ(Labels(*manager->attachmentDropdown),
              (std::vector<std::string>{"Default Scope", "Red Dot (Shop)", "ACOG (Shop)", "Extended Mag (Shop)"}));
}

TEST_F(Loadout, ChineseMarksAndOwnedAttachments) {
    SaveData data;
    // The profile owns weapon 0 with attachment 4 and no others. It has to be saved before Open
    // for the screen to see it.
    data.weaponsUnlocked.Add(0, ShopWeapon(0, {4}, {}));
    ASSERT_TRUE(BinaryPlayerSave::SaveData(data));
    MyPlayerPrefs::SetString("language", "Chinese");
    Open(0);
    const auto labels = Labels(*manager->primaryWeaponDropdown);
    EXPECT_EQ(labels[1], "Akm (等级 2)");
    EXPECT_EQ(labels[8], "Uzi (商店)");
    MyPlayerPrefs::SetString("language", "English");
    // Fills the attachment list again, now in English, without building the scene anew.
    manager->OnWeaponChanged();
    EXPECT_EQ(manager->attachmentIds, (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(Labels(*manager->attachmentDropdown)[3], "Silencer ");  // owned: the name and one space
    manager->attachmentDropdown->SetValue(1);                         // not owned: locked, nothing stored
    EXPECT_TRUE(LockShown(*manager->attachmentDropdown));
    EXPECT_EQ(MyPlayerPrefs::GetInt("gun0Attachment"), 0);
    manager->attachmentDropdown->SetValue(3);
    EXPECT_FALSE(LockShown(*manager->attachmentDropdown));
    EXPECT_EQ(MyPlayerPrefs::GetInt("gun0Attachment"), 4);
    // Option 3 is attachmentIds[3], which is 4: the plain key stores the id and the Raw key the
    // dropdown position.
    EXPECT_EQ(MyPlayerPrefs::GetInt("gun0AttachmentRaw"), 3);
    // The next visit puts the dropdown back where it was.
    Open(0);
    EXPECT_EQ(manager->attachmentDropdown->value(), 3);
}

TEST_F(Loadout, PerkZeroIsAlwaysChoosableAndLockedPerksKeepTheStoredOne) {
    Open(2);
    ASSERT_TRUE(manager->perksDropdown);
    // The manager's pointers to the widgets of the other modes are empty in this mode.
    EXPECT_FALSE(manager->primaryWeaponDropdown);
    EXPECT_FALSE(manager->attachmentDropdown);
    EXPECT_FALSE(manager->statsParent);
    const auto labels = Labels(*manager->perksDropdown);
    EXPECT_EQ(labels[0], "No perk");
    EXPECT_EQ(labels[1], "Sleight of hand (Level 3)");
    EXPECT_EQ(labels[4], "Sprinter (Shop)");
    EXPECT_EQ(MyPlayerPrefs::GetInt("chosenPerk"), 0);
    MyPlayerPrefs::SetInt("chosenPerk", 0);
    manager->perksDropdown->SetValue(4);
    EXPECT_TRUE(LockShown(*manager->perksDropdown));
    EXPECT_EQ(MyPlayerPrefs::GetInt("chosenPerk"), 0);
    // The description follows the choice even when the perk is locked; just the stored perk stays
    // as it was.
    EXPECT_EQ(manager->perkText->text, "+ Player is 15% faster");
    manager->perksDropdown->SetValue(0);
    EXPECT_FALSE(LockShown(*manager->perksDropdown));
    EXPECT_EQ(manager->perkText->text, "No perk selected");

    // An unknown mode shows the perks too, and stores no weapon from the dropdowns it drops.
    MyPlayerPrefs::SetInt("pistol", 1);
    Open(7);
    EXPECT_TRUE(manager->perksDropdown);
    EXPECT_FALSE(manager->secondaryWeaponsDropdown);
    // The 1 stored before opening is the marker: an unwanted write from a dropped dropdown would
    // have changed it.
    EXPECT_EQ(MyPlayerPrefs::GetInt("pistol"), 1);
}

TEST_F(Loadout, BarsShowTheWeaponsValues) {
    // The weapon gets fixed numbers here, so the expected bars do not depend on the values in the
    // assets.
    for (WeaponSpec& w : assets.weapons)
        if (w.id == 0) {
            w.damage = 40;
            w.shootCooldown = 0.1f;
            w.magSize = 30;
            w.recoil = 1.8f;
            w.reloadTime = 2.5f;
        }
    // mg is a dropdown position. Position 0 has to be weapon 0 for the edited values to be the
    // ones on show.
    MyPlayerPrefs::SetInt("mg", 0);
    Open(0);
    // A bar's fill is its horizontal scale. Entries 1, 3 and 4 belong to cooldown, recoil and
    // reload time, which are divided by; they are the bars that the zero values further down must
    // empty.
    const float expected[] = {0.5f, 0.6f, 0.6f, 0.5f, 0.36f};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(manager->statistics[i]->transform().localScale().x, expected[i], 1e-6);
        EXPECT_EQ(manager->statistics[i]->transform().localScale().y, 1);
    }
    // A template with zero in a divisor gets an empty bar, not one of infinite width.
    for (WeaponSpec& w : assets.weapons)
        if (w.id == 0) w.shootCooldown = w.recoil = w.reloadTime = 0;
    // The changed values show once the scene is built again from the assets.
    Open(0);
    EXPECT_EQ(manager->statistics[1]->transform().localScale().x, 0);
    EXPECT_EQ(manager->statistics[3]->transform().localScale().x, 0);
    EXPECT_EQ(manager->statistics[4]->transform().localScale().x, 0);
}

TEST_F(Loadout, ModeButtonsReopenTheScreenAndEveryPictureHasPixels) {
    Open(1);
    ASSERT_TRUE(manager->secondaryWeaponsDropdown);
    EXPECT_EQ(Labels(*manager->secondaryWeaponsDropdown)[1], "M1911 (Level 5)");
    ASSERT_TRUE(manager->gunDisplayer2);
    EXPECT_FALSE(manager->gunDisplayer1);
    // The weapon's picture is its model drawn into a texture; the attachment's a drawn icon.
    ASSERT_TRUE(manager->gunDisplayer2->sprite.texture);
    EXPECT_TRUE(manager->gunDisplayer2->sprite.texture->isRenderTarget);
    // More than 100 pixels with alpha above 128 must be found in each icon, which an empty or
    // nearly clear texture would fail.
    for (const auto& icons : {manager->attachmentSprites, manager->perkSprites})
        for (const engine::Sprite& icon : icons) {
            int opaque = 0;
            for (std::size_t p = 3; p < icon.texture->rgba.size(); p += 4) opaque += icon.texture->rgba[p] > 128;
            EXPECT_GT(opaque, 100);
        }
    // Invoking the click handler skips the pointer and layout, so this tests what the button does,
    // not whether it can be hit.
    engine::GameObject::Find("PerkMode")->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(MyPlayerPrefs::GetInt("weaponMode"), 2);
    // The screen is reopened through the world's own scene loading, so a few frames are run before
    // looking for the new widgets.
    for (int frame = 0; frame < 3; ++frame) world->Step(0.02f);
    EXPECT_NE(engine::GameObject::Find("PerkDropdown"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("SecondaryDropdown"), nullptr);

    // Back loads scene 0 (the main menu's place).
    bool menu = false;
    world->RegisterScene(0, "Menu", [&menu](engine::World&) { menu = true; });
    engine::GameObject::Find("BackButton")->GetComponent<engine::Button>()->onClick.Invoke();
    world->Step(0.02f);
    EXPECT_TRUE(menu);
    EXPECT_EQ(world->activeSceneIndex(), 0);
}

}  // namespace
}  // namespace kestrune
