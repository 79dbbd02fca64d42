/*
 * Runs the data and money managers in a small scene against real files and checks that the
 * player's balance survives restarts, damage and failed writes. A test usually plants a save,
 * loads the scene, in which `DataManager` reads the save and `MoneyManager` takes up its amounts,
 * and then compares the managers with the file read separately. Setting the data folder again
 * stands for a restart. Saves hold money, multiplier and experience in that order; without a
 * usable one the game starts with 7.5, 1 and 0.
 */
#include "GameWorld.h"
#include "engine/anim/Animator.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Document.h"
#include "engine/storage/Preferences.h"
#include "game/core/DataManager.h"
#include "game/core/GameData.h"
#include "game/core/MoneyManager.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using engine::GameObject;
using engine::LogLevel;

namespace {

// Adds save files and the money scene to `GameWorld`. The helpers that plant files have to run
// before `loadMain`, because the managers take their values over while the scene loads.
class DataMoneyTest : public GameWorld {
protected:
    /// Loads the main scene with the menu, the data and money managers and the pulsing cash icon.
    void loadMain() {
        // The cash icon is created before the money manager, which is given a reference to it. Its
        // animation waits for a trigger, so it stays still until money is added.
        loadScene(1, [](engine::Scene&) {
            addMenu();
            GameObject::create("Data").addComponent<DataManager>();
            GameObject& cash = GameObject::create("Cash");
            cash.addComponent<engine::Animator>().bind(
                "Animate", {engine::Motion::Shape::Pulse, engine::Motion::Start::OnTrigger, 0.5f, 0.2f});
            GameObject::create("Money").addComponent<MoneyManager>().cashImg = cash;
        });
    }

    std::filesystem::path saveFile() const { return data.path() / "loc_gd_v2.dat"; }

    // Reads the file itself and not the manager's values, so a test sees what a restart would
    // find. Gives nothing if either step fails: the document has the wrong type, version or
    // encoding, or its fields make no valid record.
    std::optional<GameData> readSave() const {
        auto document = engine::loadDocument(saveFile(), GameData::kDocumentType, GameData::kDocumentVersion);
        if (!document) {
            return std::nullopt;
        }
        auto record = GameData::FromDocument(document.value());
        return record ? std::optional(record.value()) : std::nullopt;
    }

    /// A save from an earlier launch.
    void plantSave(const GameData& record) {
        // Goes through `DataFile::write`, which also makes the backup. The preference set next
        // marks the game as launched before, so the scene takes the path of a later launch.
        ASSERT_TRUE(engine::DataFile::write(saveFile(), engine::encodeDocument(record.ToDocument()).value()));
        engine::Preferences::setInt("key_firstLaunch", 1);
    }

    void plantBytes(const std::string& bytes) {
        // Writes past `DataFile`, so the contents are not checked and an existing backup keeps its
        // good copy.
        std::ofstream(saveFile(), std::ios::binary) << bytes;
        engine::Preferences::setInt("key_firstLaunch", 1);
    }

    static std::string fileBytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Needs a scene loaded by `loadMain`, which creates the manager; the pointer is not checked.
    static MoneyManager& money() { return *MoneyManager::instance(); }
    static DataManager& dataManager() { return *DataManager::instance(); }
};

TEST_F(DataMoneyTest, FirstLaunchCreatesASaveAndStartsWithTheInitialAmount) {
    loadMain();
    EXPECT_FLOAT_EQ(money().currentMoney(), 7.5f);
    // The labels show whole numbers: 7.5 appears as "8", while the balance keeps its fraction.
    EXPECT_EQ(MenuManager::instance()->moneyLabel->text, "8");
    EXPECT_EQ(MenuManager::instance()->moneyLabelOnShoop->text, "8");
    EXPECT_FLOAT_EQ(money().currentMoneyMultiplier(), 1.0f);
    EXPECT_TRUE(dataManager().loaded);
    // The flag is already cleared after loading, and the stored key is 1, so the next start counts
    // as a later launch.
    EXPECT_FALSE(dataManager().firstLaunch);
    EXPECT_EQ(engine::Preferences::getInt("key_firstLaunch"), 1);

    const auto saved = readSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->money, 7.5f) << "a crash before the next save keeps the starting balance";
    EXPECT_EQ(saved->moneyMultiplier, 1.0f);
    EXPECT_EQ(saved->currentGameExperience, 0.0f);
    EXPECT_TRUE(quiet());
}

TEST_F(DataMoneyTest, AddMoneyAddsHalfTheAmountAndPulsesTheIcon) {
    loadMain();
    money().AddMoney(10.0f);
    // 7.5 + 10 / 2 = 12.5.
    EXPECT_FLOAT_EQ(money().currentMoney(), 12.5f);
    EXPECT_EQ(MenuManager::instance()->moneyLabel->text, money().FormatEveryThirdPower(12.5f, "N0"));
    runFrames(1);
    EXPECT_TRUE(money().cashImg->getComponent<engine::Animator>()->isPlaying("Animate"));
    // The comparison includes equality: the whole balance of 12.5 can be spent, 12.6 cannot.
    EXPECT_TRUE(money().HasBalance(12.5f));
    EXPECT_FALSE(money().HasBalance(12.6f));
}

TEST_F(DataMoneyTest, LaterLaunchReadsTheSave) {
    plantSave({42.0f, 2.0f, 3.0f});
    loadMain();
    EXPECT_FLOAT_EQ(money().currentMoney(), 42.0f);
    EXPECT_FLOAT_EQ(money().currentMoneyMultiplier(), 2.0f);
    EXPECT_FLOAT_EQ(dataManager().GetCurrentExperience(), 3.0f);
    EXPECT_EQ(MenuManager::instance()->moneyLabel->text, "42");
    EXPECT_TRUE(quiet());
}

TEST_F(DataMoneyTest, MissingSaveOnALaterLaunchStartsANewOne) {
    // The preferences claim an earlier launch but no save exists. The game has to start with 7.5
    // and write a file, not wait for one.
    engine::Preferences::setInt("key_firstLaunch", 1);
    loadMain();
    EXPECT_FLOAT_EQ(money().currentMoney(), 7.5f);
    ASSERT_TRUE(readSave());
    EXPECT_EQ(readSave()->moneyMultiplier, 1.0f);
}

TEST_F(DataMoneyTest, ADamagedSaveIsReadFromItsBackupSoNoProgressIsLost) {
    const auto backup = data.path() / "loc_gd_v2.dat.backup";
    // Makes a well-formed document with one thing wrong in it. `saveDocument` neither refuses such
    // a record nor touches the backup; `DataFile::write` would not let it through.
    const auto rewrite = [this](const std::function<void(engine::Document&)>& change) {
        engine::Document document = GameData{42.0f, 2.0f, 3.0f}.ToDocument();
        change(document);
        ASSERT_TRUE(engine::saveDocument(saveFile(), document));
    };
    // The entries fail at different stages: file type and size, decoding, document type and
    // version, and last the values of the record. Whatever the stage, the backup has to be used.
    const std::pair<const char*, std::function<void()>> damage[] = {
        {"empty", [&] { std::ofstream(saveFile(), std::ios::trunc); }},
        {"cut off",
         [&] { std::filesystem::resize_file(saveFile(), std::filesystem::file_size(saveFile()) - 3); }},
        {"garbage", [&] { plantBytes("\xff\x00 not a save"); }},
        {"too large", [&] { plantBytes(std::string(100'000, 'x')); }},
        {"nested deep", [&] { plantBytes(std::string(100'000, '\x81') + '\0'); }},
        {"another type", [&] { rewrite([](auto& d) { d.type = "FurContainer"; }); }},
        {"another version", [&] { rewrite([](auto& d) { d.version = 2; }); }},
        {"NaN money", [&] { rewrite([](auto& d) { d.body["money"] = std::nan(""); }); }},
        {"negative money", [&] { rewrite([](auto& d) { d.body["money"] = -5.0; }); }},
        {"no multiplier", [&] { rewrite([](auto& d) { d.body.erase("moneyMultiplier"); }); }},
        {"a folder",
         [&] {
             std::filesystem::remove(saveFile());
             std::filesystem::create_directories(saveFile() / "inside");
         }},
        {"missing", [&] { std::filesystem::remove(saveFile()); }},
    };
    for (const auto& [what, apply] : damage) {
        SCOPED_TRACE(what);
        // Removes recursively because the "a folder" case puts a folder in the file's place, which
        // is then set aside under the ".corrupt" name.
        std::filesystem::remove_all(saveFile());
        std::filesystem::remove_all(data.path() / "loc_gd_v2.dat.corrupt");
        plantSave({42.0f, 2.0f, 3.0f});
        // If the backup were older than the file, the recovered amounts would not show which copy
        // was read.
        ASSERT_EQ(fileBytes(backup), fileBytes(saveFile()));
        apply();
        engine::DataFolder::set(data.path()); // the next start
        log.clear();
        loadMain();
        EXPECT_FLOAT_EQ(money().currentMoney(), 42.0f);
        EXPECT_FLOAT_EQ(money().currentMoneyMultiplier(), 2.0f);
        EXPECT_FLOAT_EQ(dataManager().GetCurrentExperience(), 3.0f);
        EXPECT_TRUE(dataManager().loaded);
        // Looks for one matching warning among all entries, so other messages do not matter. The
        // end of the text has to name the backup as the source.
        EXPECT_TRUE(std::any_of(log.entries().begin(), log.entries().end(), [&](const engine::LogEntry& e) {
            return e.level == LogLevel::Warning &&
                   e.text.ends_with("; recovered its last good copy from " + backup.string() + ".");
        }));
        ASSERT_TRUE(readSave()) << "the save is whole again";
        EXPECT_FLOAT_EQ(readSave()->money, 42.0f);
    }

    // Only when both copies are damaged does the game start afresh; both bad files are kept.
    plantBytes("");
    std::ofstream(backup, std::ios::trunc) << "garbage";
    engine::DataFolder::set(data.path());
    loadMain();
    EXPECT_FLOAT_EQ(money().currentMoney(), 7.5f);
    EXPECT_TRUE(std::filesystem::is_regular_file(data.path() / "loc_gd_v2.dat.corrupt"));
    EXPECT_EQ(fileBytes(data.path() / "loc_gd_v2.dat.backup.corrupt"), "garbage");
}

TEST_F(DataMoneyTest, AnInterruptedCommitWhoseSaveIsDamagedLeavesTheGoodSave) {
    plantSave({92.16f, 1.0f, 0.0f});
    engine::Preferences::setInt("key_game_lvl", 5);
    // The 7.5 is replaced by NaN on the next line. Encoding accepts that, so the damage is found
    // when the contents are checked, not while the journal is built.
    engine::Document damaged = GameData{7.5f, 1.0f, 0.0f}.ToDocument();
    damaged.body["money"] = std::nan("");
    const std::string preferences = R"({"key_firstLaunch": 1, "key_game_lvl": 6})";
    auto entries = nlohmann::json::array();
    // The preferences entry is valid by itself and comes first. Applied alone it would give level
    // 6 beside the old 92.16, a pair that never existed in the game.
    entries.push_back({{"file", "preferences.json"},
                       {"bytes", nlohmann::json::binary({preferences.begin(), preferences.end()})}});
    entries.push_back({{"file", "loc_gd_v2.dat"},
                       {"bytes", nlohmann::json::binary(engine::encodeDocument(damaged).value())}});
    ASSERT_TRUE(engine::saveDocument(data.path() / "commit.journal", {"Commit", 1, entries}));

    engine::DataFolder::set(data.path()); // the next start
    loadMain();
    // Refusing the whole journal keeps the earlier pair: 92.16 and level 5.
    EXPECT_FLOAT_EQ(money().currentMoney(), 92.16f);
    EXPECT_EQ(engine::Preferences::getInt("key_game_lvl"), 5) << "level and money stay together";
    EXPECT_TRUE(std::filesystem::exists(data.path() / "commit.journal.corrupt"));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "commit.journal"));
}

TEST_F(DataMoneyTest, UnreadableSaveIsSetAsideAndTheGameGoesOnWithANewOne) {
    const GameData valid{42.0f, 2.0f, 3.0f};
    engine::Document otherType = valid.ToDocument();
    otherType.type = "FurContainer";
    engine::Document otherVersion = valid.ToDocument();
    otherVersion.version = 7;
    engine::Document noMoney = valid.ToDocument();
    noMoney.body.erase("money");
    engine::Document textMoney = valid.ToDocument();
    textMoney.body["money"] = "lots";

    // The first four cannot be taken as a document at all. The others are well-formed files with
    // another type, another version, a missing amount and text in place of a number.
    const std::function<void()> plant[] = {
        [&] { plantBytes("not a save at all"); },
        [&] { plantBytes(std::string("\xa1\x64type", 6)); },        // a cut-off document
        [&] { plantBytes(std::string(1'000'000, '\x81') + '\0'); }, // nested a million arrays deep
        [&] { plantBytes(std::string(100'000, 'x')); },             // beyond the size of any save
        [&] { ASSERT_TRUE(engine::saveDocument(saveFile(), otherType)); },
        [&] { ASSERT_TRUE(engine::saveDocument(saveFile(), otherVersion)); },
        [&] { ASSERT_TRUE(engine::saveDocument(saveFile(), noMoney)); },
        [&] { ASSERT_TRUE(engine::saveDocument(saveFile(), textMoney)); },
    };
    const std::filesystem::path aside = data.path() / "loc_gd_v2.dat.corrupt";
    for (size_t i = 0; i < std::size(plant); ++i) {
        // Clears the name for this case. With the old file still there, the comparison of the
        // bytes below could look at the wrong one.
        std::filesystem::remove(aside);
        engine::Preferences::setInt("key_firstLaunch", 1);
        plant[i]();
        // Read before loading, because the load moves the file away and puts a new save in its
        // place.
        const std::string bytes = fileBytes(saveFile());
        log.clear();
        loadMain();

        const bool warned =
            std::any_of(log.entries().begin(), log.entries().end(), [&](const engine::LogEntry& e) {
                return e.level == LogLevel::Warning &&
                       e.text.find("Set aside as " + aside.string()) != std::string::npos;
            });
        EXPECT_TRUE(warned) << "case " << i;
        EXPECT_EQ(fileBytes(aside), bytes) << "case " << i << ": the bad file is kept as it was";
        EXPECT_FLOAT_EQ(money().currentMoney(), 7.5f) << "case " << i;
        const auto saved = readSave();
        ASSERT_TRUE(saved) << "case " << i;
        EXPECT_EQ(saved->moneyMultiplier, 1.0f);
    }
}

TEST_F(DataMoneyTest, SavesOnPauseResumeFocusLossAndQuit) {
    loadMain();
    struct Case {
        const char* event;
        std::function<void(engine::Application&)> fire;
        bool saves;
    };
    // The order matters: "quit" comes last, as it ends the application's run. `quit` alone is not
    // enough here; `run` follows so that the request is carried out.
    const Case cases[] = {
        {"pause", [](engine::Application& a) { a.setPaused(true); }, true},
        {"resume", [](engine::Application& a) { a.setPaused(false); }, true},
        {"focus gained", [](engine::Application& a) { a.setFocused(true); }, false},
        {"focus lost", [](engine::Application& a) { a.setFocused(false); }, true},
        {"quit",
         [](engine::Application& a) {
             a.quit();
             a.run();
         },
         true},
    };
    for (const Case& c : cases) {
        const float before = readSave()->money;
        // Adds 1, so a save can be told from no save. The balance goes 8.5, 9.5, 10.5, 11.5, 12.5;
        // on gaining focus the file stays at 9.5 while the balance is 10.5.
        money().AddMoney(2.0f);
        c.fire(app());
        EXPECT_FLOAT_EQ(readSave()->money, c.saves ? money().currentMoney() : before) << c.event;
    }

    money().AddMoney(2.0f);
    // Pretends a save is under way. The call has to return without writing, so the file keeps 12.5
    // while the balance is 13.5.
    dataManager().isBusy = true;
    dataManager().Save(false);
    EXPECT_LT(readSave()->money, money().currentMoney()) << "a save while one is written returns";
}

TEST_F(DataMoneyTest, AmountsGetASuffixPerPowerOfOneThousand) {
    struct Case {
        float target;
        const char* lowFormat;
        const char* text;
    };
    // The given format holds for small amounts: 50 with "N2" is "50.00", but 150 is "150".
    // Thousands get one decimal, larger units two. 999,999 would round to 1000.0k and so moves up
    // to "1.00M". Past the last suffix, as with 1e36, the text is empty. A negative amount gets no
    // suffix.
    const Case cases[] = {
        {0.0f, "N0", "0"},           {50.0f, "N2", "50.00"},     {150.0f, "N2", "150"},
        {999.0f, "N0", "999"},       {1000.0f, "N0", "1.0k"},    {1234.0f, "N0", "1.2k"},
        {999400.0f, "N0", "999.4k"}, {999999.0f, "N0", "1.00M"}, {12345678.0f, "N0", "12.35M"},
        {2.5e9f, "N0", "2.50B"},     {7.0e33f, "N0", "7.00Dc"},  {1.0e36f, "N0", ""},
        {-5000.0f, "N0", "-5,000"},
    };
    loadMain();
    for (const Case& c : cases) {
        EXPECT_EQ(money().FormatEveryThirdPower(c.target, c.lowFormat), c.text) << c.target;
    }
}

TEST_F(DataMoneyTest, MultiplierStepsWithinOneAndTen) {
    // Pairs of the loaded multiplier and the one after a single raise: 9.9 stops at the upper
    // bound 10, 0 is lifted to the lower bound 1, and 2.0 goes to 2.2 between them.
    const std::pair<float, float> cases[] = {{9.9f, 10.0f}, {0.0f, 1.0f}, {2.0f, 2.2f}};
    for (const auto& [loaded, raised] : cases) {
        plantSave({1.0f, loaded, 0.0f});
        loadMain();
        money().IncreaseMoneyMultiplier();
        EXPECT_FLOAT_EQ(money().currentMoneyMultiplier(), raised) << loaded;
        // The data manager holds its own copy, which has to follow the raise.
        EXPECT_FLOAT_EQ(dataManager().currentMoneyMultiplier(), raised) << loaded;
    }
}

TEST_F(DataMoneyTest, ALostOrBrokenPreferenceFileNeverCostsTheSave) {
    // The mark of an earlier launch is kept in this file, apart from the save. Losing the file
    // must not make the game take the start for a first launch and write 7.5 over the 42.
    const std::function<void()> losePreferences[] = {
        [&] { std::filesystem::remove(data.path() / "preferences.json"); },
        [&] { std::ofstream(data.path() / "preferences.json") << "{ \"key_firstLaunch\": "; },
    };
    for (const auto& lose : losePreferences) {
        plantSave({42.0f, 2.0f, 3.0f});
        lose();
        engine::DataFolder::set(data.path()); // the next start reads the folder again
        loadMain();
        EXPECT_FLOAT_EQ(money().currentMoney(), 42.0f);
        EXPECT_FLOAT_EQ(money().currentMoneyMultiplier(), 2.0f);
        ASSERT_TRUE(readSave());
        EXPECT_FLOAT_EQ(readSave()->money, 42.0f) << "the save is not replaced by a new one";
        EXPECT_EQ(engine::Preferences::getInt("key_firstLaunch"), 1);
    }
}

TEST_F(DataMoneyTest, AmountsThatAreNotFiniteOrBelowZeroAreNeitherReadNorWritten) {
    // 1e300 is finite as a double but beyond the range of a float (about 3.4e38), so a check made
    // before the conversion alone would let infinity in.
    const std::pair<const char*, double> bad[] = {
        {"money", std::nan("")},
        {"money", INFINITY},
        {"money", 1e300},
        {"money", -1.0},
        {"moneyMultiplier", -0.5},
        {"moneyMultiplier", NAN},
        {"currentGameExperience", -INFINITY},
    };
    for (const auto& [field, value] : bad) {
        engine::Document document = GameData{42.0f, 2.0f, 3.0f}.ToDocument();
        document.body[field] = value;
        ASSERT_TRUE(engine::saveDocument(saveFile(), document));
        engine::Preferences::setInt("key_firstLaunch", 1);
        // Without this, a file set aside in an earlier round would satisfy the check below.
        std::filesystem::remove(data.path() / "loc_gd_v2.dat.corrupt");
        loadMain();
        EXPECT_TRUE(std::filesystem::exists(data.path() / "loc_gd_v2.dat.corrupt")) << field << " " << value;
        EXPECT_FLOAT_EQ(money().currentMoney(), 7.5f) << field << " " << value;
    }

    // The bad amount enters through play and not through a file. The save then has to be refused
    // with an error, leaving the 7.5 on disk.
    money().AddMoney(NAN);
    dataManager().Save(false);
    ASSERT_TRUE(readSave());
    EXPECT_FLOAT_EQ(readSave()->money, 7.5f) << "the last good balance stays";
    EXPECT_FALSE(DataManager::saveError().empty());
}

TEST_F(DataMoneyTest, AFailedSaveIsReportedUntilASaveSucceeds) {
    loadMain();
    std::ofstream(data.path() / "plain") << "a file";
    // "plain" is a file, so no folder can be made below it and the save fails. The scene is
    // already loaded, so the manager works on with its values in memory.
    engine::DataFolder::set(data.path() / "plain" / "below");
    dataManager().Save(false);
    EXPECT_NE(DataManager::saveError().find("Cannot write"), std::string::npos) << DataManager::saveError();
    const engine::Transform* strip = dataManager().transform().find("Save error");
    ASSERT_TRUE(strip) << "the player is told";
    const engine::Transform* reason = strip->find("Strip")->find("Reason");
    ASSERT_TRUE(reason);
    // The pointer is used again after the next save, so the notice has to be hidden then and not
    // destroyed.
    const auto* notice = reason->gameObject().getComponent<engine::Text>();
    EXPECT_EQ(notice->text, DataManager::saveError());
    engine::DataFolder::set(data.path());
    // The folder is looked up at the time of the save: with the good one back, the same manager
    // succeeds without reloading the scene, and both the error text and the notice go.
    dataManager().Save(false);
    EXPECT_TRUE(DataManager::saveError().empty());
    EXPECT_FALSE(notice->gameObject().activeInHierarchy());
}

} // namespace
