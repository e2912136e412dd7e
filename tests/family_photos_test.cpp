// The family's photos on a real disk: each a private file beside the facts
// file, named by its fact, gone with it; carried inside an export and back
// byte for byte; a first-version file still read; and every fault of a photo
// file leaving its fact in words alone, the damage kept aside and told.
#include "family/caregiver_area.h"
#include "family/fact_photo.h"
#include "family/family_store.h"
#include "language.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::TempDir;
using test::write_file;

// A small picture of one colour with a stripe, so two photos differ.
std::string photo_of(Uint8 r, Uint8 g, Uint8 b, int w = 40, int h = 30) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, r, g, b));
    SDL_Rect stripe{0, 0, w, 4};
    SDL_FillRect(s.get(), &stripe, SDL_MapRGB(s->format, 255, 255, 255));
    std::string png = photo_png(s.get());
    // The stores below get the same check, is_kept_photo, so a picture this helper made badly
    // shows up here and not as a puzzling refusal from a store.
    EXPECT_TRUE(is_kept_photo(png));
    return png;
}

// The template makes the question, sentence and answer out of the relation and the name; the three
// wrong names and the photo are set by hand. Callers pick names outside that wrong list (하윤, 도윤,
// 서아), so no wrong answer equals the right one.
FamilyFact face(const std::string& relation, const std::string& name, std::string photo) {
    FamilyFact fact = fill_template(FactKind::PERSON_FACE, relation, name);
    fact.wrong = {"서연", "지우", "수아"};
    fact.photo = std::move(photo);
    return fact;
}

// The fact without a photo. It stands beside the ones with a photo to show that a photo, or a
// fault in one, leaves its neighbours as they were.
FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

// Sorted, since a directory is walked in no fixed order. Folders, links and leftovers are listed
// too, so comparing the whole list also catches a file nobody expected.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> photo_files_in(const fs::path& dir) {
    std::vector<std::string> names = names_in(dir);
    // rfind with position 0 can match only at the start, so this is a prefix test. A copy set
    // aside as "photo-….damaged" would pass it as well.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.rfind("photo-", 0) != 0; }),
                names.end());
    return names;
}

std::string text_of(const std::string& key) { return LanguageManager().get_text(key); }

TEST(FamilyPhotos, EachPhotoIsAPrivateFileNamedByItsFactAndGoesWithIt) {
    TempDir dir;
    // The "family" folder does not exist yet; the first add has to make it.
    const fs::path file = dir.path() / "family" / "family_facts.json";
    FamilyStore store(file, {}, is_kept_photo);
    store.load();
    const FamilyFact granddaughter = face("손녀", "하윤", photo_of(200, 40, 40));
    EXPECT_EQ(granddaughter.question, "이 분은 누구신가요?");
    EXPECT_EQ(granddaughter.fact, "이 분은 손녀 하윤입니다.");
    // The store's changing calls give back the key of a message when they refuse and nothing when
    // they succeed, so ASSERT_FALSE here means the fact was stored.
    ASSERT_FALSE(store.add_fact(granddaughter));
    ASSERT_FALSE(store.add_fact(medicine()));

    // The name is worked out from the fact with its photo in it, so the test can find the file
    // without asking the store.
    const std::string name = family_photo_name(granddaughter);
    EXPECT_EQ(photo_files_in(file.parent_path()), std::vector<std::string>{name});
    const fs::path photo = file.parent_path() / name;
    EXPECT_EQ(read_file(photo), granddaughter.photo);
    struct stat info {};
    ASSERT_EQ(::stat(photo.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The facts file names the photo and holds none of its bytes.
    const json written = json::parse(read_file(file));
    EXPECT_EQ(written["version"], 2);
    // The inner parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(written["facts"][0]["photo"], (json{{"file", name}}));
    EXPECT_FALSE(written["facts"][1].contains("photo"));
    EXPECT_LT(read_file(file).size(), 2000u);

    // A second store on the same path knows only what reached the disk, so what it holds was
    // really written and not just remembered.
    FamilyStore again(file, {}, is_kept_photo);
    again.load();
    EXPECT_FALSE(again.notice_key().has_value());
    ASSERT_EQ(again.record().facts.size(), 2u);
    EXPECT_EQ(again.record().facts[0], granddaughter);

    // Another photo is another file; the first goes once nothing names it.
    FamilyFact changed = granddaughter;
    changed.photo = photo_of(40, 40, 200);
    // Replacing the photo has to do two things: write the new file and remove the old one. The
    // list of exactly one name fails if either is left out.
    ASSERT_FALSE(again.replace_fact(0, changed));
    EXPECT_EQ(photo_files_in(file.parent_path()),
              std::vector<std::string>{family_photo_name(changed)});
    // Taken off the fact, and the fact deleted: no photo is left behind.
    FamilyFact words_alone = changed;
    words_alone.photo.clear();
    ASSERT_FALSE(again.replace_fact(0, words_alone));
    EXPECT_TRUE(photo_files_in(file.parent_path()).empty());
    // The photo goes back on first, so that the removal on the next line has a photo file to take
    // with it.
    ASSERT_FALSE(again.replace_fact(0, changed));
    ASSERT_FALSE(again.remove_fact(0));
    // All names are compared here, not just those beginning with "photo-", so a temporary file
    // left by a save would be noticed too.
    EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"family_facts.json"});
    ASSERT_FALSE(again.add_fact(changed));
    // Erasing the facts takes the photo files but leaves the facts file itself in place.
    ASSERT_FALSE(again.erase_facts());
    EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"family_facts.json"});
}

TEST(FamilyPhotos, ExportThenImportKeepsEachPhotoByteForByte) {
    TempDir dir;
    FamilyStore tablet(dir.path() / "tablet" / "family_facts.json", {}, is_kept_photo);
    tablet.load();
    FamilyFact grandson = face("손자", "도윤", photo_of(30, 160, 60, 512, 384));
    // Changed by hand after the template filled it, so an import that rebuilt the question from
    // the kind of fact would not match the tablet's record.
    grandson.question = "이 아이는 누구인가요?";
    ASSERT_FALSE(tablet.add_fact(face("손녀", "하윤", photo_of(200, 40, 40))));
    ASSERT_FALSE(tablet.add_fact(medicine()));
    ASSERT_FALSE(tablet.add_fact(grandson));
    const std::string exported = tablet.export_text();
    // The photos travel inside; no file of this device is named.
    EXPECT_EQ(exported.find("\"file\""), std::string::npos);
    EXPECT_EQ(exported.find("photo-"), std::string::npos);

    FamilyStore pc(dir.path() / "pc" / "family_facts.json", {}, is_kept_photo);
    pc.load();
    // The PC has a fact of its own before the import. Afterwards it holds three facts in the
    // tablet's order, not four, and its own medicine fact no longer comes first: the import takes
    // the place of what was there.
    ASSERT_FALSE(pc.add_fact(medicine()));
    ASSERT_FALSE(pc.import_text(exported));
    ASSERT_EQ(pc.record().facts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pc.record().facts[i].photo, tablet.record().facts[i].photo);
        // The medicine fact, at index 1, has no photo and so no file to read back.
        if (!tablet.record().facts[i].photo.empty()) {
            // The name is computed from the tablet's fact but looked up in the PC's folder: the
            // same fact and photo get the same file name on both devices.
            EXPECT_EQ(
                read_file(pc.file().parent_path() / family_photo_name(tablet.record().facts[i])),
                tablet.record().facts[i].photo);
        }
    }
    FamilyStore pc_again(pc.file(), {}, is_kept_photo);
    pc_again.load();
    EXPECT_EQ(pc_again.record().facts, tablet.record().facts);
    // And back again, the same export.
    EXPECT_EQ(pc_again.export_text(), exported);
}

TEST(FamilyPhotos, AFirstVersionFileIsStillReadAndWrittenAsTheSecond) {
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    write_file(file, R"({"format": "hwirodam-family-facts", "version": 1, "facts": [)"
                     R"({"kind": "person_name", "fact": "손녀 이름은 하윤입니다.",)"
                     R"( "question": "손녀 이름은 무엇인가요?", "answer": "하윤",)"
                     R"( "wrong": ["서연", "지우", "수아"]}]})");
    FamilyStore store(file, {}, is_kept_photo);
    store.load();
    EXPECT_FALSE(store.notice_key().has_value());
    ASSERT_EQ(store.record().facts.size(), 1u);
    EXPECT_EQ(store.record().facts[0].answer, "하윤");
    EXPECT_TRUE(store.record().facts[0].photo.empty());
    // An import of the first version too.
    FamilyStore other(dir.path() / "other" / "family_facts.json");
    // This store was given no photo check, and the import still goes through because the file
    // holds no photo.
    other.load();
    EXPECT_FALSE(other.import_text(read_file(file)));
    EXPECT_EQ(other.record().facts, store.record().facts);

    // Any change writes the whole file anew, and from then on it carries version 2, with the old
    // fact beside the new one.
    ASSERT_FALSE(store.add_fact(face("손녀", "서아", photo_of(90, 90, 90))));
    EXPECT_EQ(json::parse(read_file(file))["version"], 2);
}

TEST(FamilyPhotos, AnImportWithABadPhotoIsRefusedAndChangesNothing) {
    TempDir dir;
    FamilyStore source(dir.path() / "source" / "family_facts.json", {}, is_kept_photo);
    source.load();
    ASSERT_FALSE(source.add_fact(face("손녀", "하윤", photo_of(200, 40, 40))));
    const json good = json::parse(source.export_text());
    const std::string encoded = good["facts"][0]["photo"]["png"].get<std::string>();
    // Works on a copy of a good export and swaps just the photo member. Everything else stays
    // valid, so a refusal can come only from the photo.
    const auto with_photo = [&](const json& member) {
        json out = good;
        out["facts"][0]["photo"] = member;
        return out.dump();
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // The half cut is rounded down to a multiple of four characters (204 becomes 100), so it is
    // still proper base64 and fails as a picture. The oversized text is proper base64 too: with a
    // limit of 1000 bytes it would be 333*4+8 = 1340 characters, which decode to 1005 bytes. The
    // rounding loses at most two bytes and the extra eight characters add six, so it is over for
    // any limit.
    const Case cases[] = {
        {"not base64", with_photo({{"png", "%%%%"}})},
        {"cut short", with_photo({{"png", encoded.substr(0, encoded.size() / 8 * 4)}})},
        {"a file of the device named",
         with_photo({{"file", family_photo_name(source.record().facts[0])}})},
        {"text, not a picture", with_photo({{"png", "aGVsbG8gd29ybGQ="}})},
        {"over the size kept",
         with_photo({{"png", std::string(MAX_KEPT_PHOTO_BYTES / 3 * 4 + 8, 'A')}})},
        {"not an object", with_photo("photo.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so nothing one import leaves behind can hide or cause a
        // failure in the next.
        TempDir target;
        const fs::path file = target.path() / "family_facts.json";
        FamilyStore store(file, {}, is_kept_photo);
        store.load();
        // Gives the store something to lose; with an empty one, a refused import that wiped the
        // facts could go unseen.
        ASSERT_FALSE(store.add_fact(medicine()));
        const std::string before = read_file(file);
        const std::optional<std::string> refused = store.import_text(c.text);
        ASSERT_TRUE(refused.has_value());
        // The refusal is a text key, and all six faults lead to the same sentence for the
        // caregiver.
        EXPECT_EQ(text_of(*refused), "파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다.");
        EXPECT_EQ(read_file(file), before);
        // Neither a photo, a temporary file nor a copy set aside may remain after the refusal.
        EXPECT_EQ(names_in(target.path()), std::vector<std::string>{"family_facts.json"});
    }
}

// Each fault of a photo file the facts file names: the game still reads the
// facts, the fact plays in words alone, whatever was there is kept aside,
// and the caregiver is told on entering the area.
struct PhotoFaultCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Puts the fault in place of the photo file, given its path.
    void (*make)(const fs::path& photo, const TempDir& dir);
    const char* notice_key;
    // False where nothing was left at the path to keep, as when the photo is simply gone.
    bool kept_aside;
};

class PhotoFileFaults : public ::testing::TestWithParam<PhotoFaultCase> {};

// Stores two facts, spoils the photo file behind the store's back, then loads with a fresh store
// and follows the fact through the notice, the copy kept aside, the rewritten facts file and the
// repair by the caregiver.
TEST_P(PhotoFileFaults, TheFactStaysInWordsTheDamageIsKeptAndTold) {
    const PhotoFaultCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    const FamilyFact granddaughter = face("손녀", "하윤", photo_of(200, 40, 40));
    {
        FamilyStore setup(file, {}, is_kept_photo);
        setup.load();
        ASSERT_FALSE(setup.add_fact(granddaughter));
        ASSERT_FALSE(setup.add_fact(medicine()));
    }
    const fs::path photo = dir.path() / family_photo_name(granddaughter);
    c.make(photo, dir);
    // symlink_status does not follow links, so a link counts as "not a file" here just as a folder
    // or a missing file does. Bytes are compared later only where a real file stood.
    const std::string left_there = fs::is_regular_file(fs::symlink_status(photo))
                                       ? read_file(photo)
                                       : std::string("(not a file)");

    FamilyStore store(file, {}, is_kept_photo);
    store.load();
    ASSERT_EQ(store.record().facts.size(), 2u);
    FamilyFact in_words = granddaughter;
    in_words.photo.clear();
    EXPECT_EQ(store.record().facts[0], in_words);
    EXPECT_EQ(store.record().facts[1], medicine());
    ASSERT_TRUE(store.notice_key().has_value());
    EXPECT_EQ(*store.notice_key(), c.notice_key);
    const std::string told = family_notice_text(store, LanguageManager(), true);
    EXPECT_NE(told.find(text_of(c.notice_key)), std::string::npos) << told;
    if (c.kept_aside) {
        ASSERT_TRUE(store.set_aside().has_value());
        EXPECT_EQ(store.set_aside()->filename(), photo.filename().string() + ".damaged");
        EXPECT_NE(told.find(photo.filename().string() + ".damaged"), std::string::npos) << told;
        // Looks at the path itself and not through a link, so even a link to nowhere would count
        // as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(photo)));
        if (left_there != "(not a file)") {
            EXPECT_EQ(read_file(*store.set_aside()), left_there);
        }
    }
    // The facts file no longer names it, and the caregiver may put a photo in again.
    EXPECT_FALSE(json::parse(read_file(file))["facts"][0].contains("photo"));
    EXPECT_TRUE(store.writable());
    ASSERT_FALSE(store.replace_fact(0, granddaughter));
    // The same fact and photo give the same name, so the good file lands on the very path the
    // damaged one was moved from.
    EXPECT_EQ(read_file(photo), granddaughter.photo);
    // A copy kept aside is told again when the area opens later in the same
    // run; a photo only missing is mended once the caregiver put one in again.
    store.load();
    EXPECT_EQ(store.notice_key(),
              c.kept_aside ? std::optional<std::string>(c.notice_key) : std::nullopt);
}

// Each entry spoils the photo in one way. CutShort still begins like a PNG: 60 bytes hold the
// signature (8) and the header chunk (25) but break off after that. WrittenOverByAnotherPicture is
// a perfectly good photo, so it is caught only because it is not the one this fact's file name was
// made from.
const PhotoFaultCase PHOTO_FAULTS[] = {
    {"Missing", [](const fs::path& p, const TempDir&) { fs::remove(p); }, "family_photo_missing",
     false},
    {"Empty", [](const fs::path& p, const TempDir&) { write_file(p, ""); },
     "family_photo_damaged_kept", true},
    {"CutShort",
     [](const fs::path& p, const TempDir&) { write_file(p, read_file(p).substr(0, 60)); },
     "family_photo_damaged_kept", true},
    {"WrittenOverByAnotherPicture",
     [](const fs::path& p, const TempDir&) { write_file(p, photo_of(1, 2, 3)); },
     "family_photo_damaged_kept", true},
    {"NotAPicture",
     [](const fs::path& p, const TempDir&) {
         write_file(p, "<svg xmlns='http://www.w3.org/2000/svg'/>");
     },
     "family_photo_damaged_kept", true},
    {"AFolder",
     [](const fs::path& p, const TempDir&) {
         // The file has to go first; a folder cannot be made where a file stands.
         fs::remove(p);
         fs::create_directory(p);
     },
     "family_photo_damaged_kept", true},
    {"ALinkToAPicture",
     [](const fs::path& p, const TempDir& dir) {
         const fs::path elsewhere = dir.path() / "elsewhere.png";
         // The right picture stays readable through the link, so the one fault here is that the
         // path is a link.
         fs::rename(p, elsewhere);
         fs::create_symlink(elsewhere, p);
     },
     "family_photo_damaged_kept", true},
    {"TooLarge",
     [](const fs::path& p, const TempDir&) {
         std::string big = read_file(p);
         // The picture's own bytes stay at the front and zeros follow, so what is wrong is the
         // added length, ten bytes past the limit.
         big.resize(MAX_KEPT_PHOTO_BYTES + 10, '\0');
         write_file(p, big);
     },
     "family_photo_damaged_kept", true},
};

INSTANTIATE_TEST_SUITE_P(EveryFault, PhotoFileFaults, ::testing::ValuesIn(PHOTO_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FamilyPhotos, OnAFullDiskANewPhotoIsRefusedAndNothingIsLost) {
    const std::optional<std::string> seen = test::on_full_file_system(
        [](const fs::path& mount) {
            FamilyStore store(mount / "family" / "family_facts.json", {}, is_kept_photo);
            store.load();
            // The fact without a photo is stored by the first step, so that the second has
            // something that must survive the failed save.
            store.add_fact(medicine());
            return std::string();
        },
        [](const fs::path& mount) {
            const fs::path file = mount / "family" / "family_facts.json";
            const std::string before = read_file(file);
            FamilyStore store(file, {}, is_kept_photo);
            store.load();
            // A success would turn into the word "stored", so the result reads as a plain mismatch
            // in the comparison below.
            std::string out = store.add_fact(face("손녀", "하윤", photo_of(200, 40, 40, 300, 200)))
                                  .value_or("stored");
            // Reads the disk afresh, since the store that failed to save could still show the
            // right facts from memory.
            FamilyStore again(file, {}, is_kept_photo);
            again.load();
            out += again.record().facts == std::vector<FamilyFact>{medicine()} ? "|kept" : "|lost";
            out += read_file(file) == before ? "|unchanged" : "|changed";
            out += photo_files_in(file.parent_path()).empty() ? "|no photo left" : "|a part left";
            return out;
        });
    // No result means the small disk could not be set up on this machine; the test is then skipped
    // instead of counted as failed.
    if (!seen) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(*seen, "family_save_failed|kept|unchanged|no photo left");
}

// An export's photo in base64 as RFC 4648 writes it; anything else is refused.
TEST(FamilyPhotos, Base64IsTheStandardOneAndStrict) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    // The lengths from 0 to 6 go through each remainder of three twice or more: one byte over
    // gives "==", two give "=", none gives no padding.
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(to_base64(bytes), text);
        EXPECT_EQ(from_base64(text), std::optional<std::string>(bytes)) << text;
    }
    // All 256 byte values, zero and those above 127 included. 256 is 85*3 + 1, so the text also
    // ends in padding.
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(from_base64(to_base64(every)), std::optional<std::string>(every));
    // Missing or surplus padding, padding in the middle, a line break, a space, and the "-" and
    // "_" of the URL alphabet: a lenient decoder would let several of these through.
    for (const char* bad : {"Zg", "Zg=", "Z===", "====", "Zm9v\n", "Zm9v====", "Zm=v", "Zg==Zm9v",
                            "Zm9v Zm9v", "Zm9-", "Zm9_"}) {
        EXPECT_FALSE(from_base64(bad).has_value()) << bad;
    }
}

TEST(FamilyPhotos, AFileOfANewerVersionWithPhotosIsLeftAsItIs) {
    TempDir dir;
    const fs::path file = dir.path() / "family_facts.json";
    const std::string newer = R"({"format": "hwirodam-family-facts", "version": 3, "facts": [],)"
                              R"( "photos": {"a": "b"}})";
    write_file(file, newer);
    // No fact in the newer file names this photo, so the usual clearing of photos nothing names
    // would delete it. It has to stay, because this version cannot tell what the newer one uses it
    // for.
    write_file(dir.path() / "photo-0000000000000000-00000000.png", "kept");
    FamilyStore store(file, {}, is_kept_photo);
    store.load();
    EXPECT_EQ(store.notice_key(), std::optional<std::string>("family_file_newer"));
    // The store refuses changes with the same key it gave as its notice; saving would replace a
    // file it cannot fully read.
    EXPECT_EQ(store.add_fact(face("손녀", "하윤", photo_of(1, 1, 1))), "family_file_newer");
    EXPECT_EQ(read_file(file), newer);
    EXPECT_EQ(
        names_in(dir.path()),
        (std::vector<std::string>{"family_facts.json", "photo-0000000000000000-00000000.png"}));
}

}  // namespace
}  // namespace hwirodam
