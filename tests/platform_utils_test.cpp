// Platform names, the screen-size rule, the audio-driver default, resource
// paths and the pointer position mapping.
#include "platform_utils.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// NaN fails both the below-minimum and the above-maximum comparison, so a clamp alone does not
// reject it; the pointer tests use it to reach the explicit checks.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---- Platform names -------------------------------------------------------

struct PlatformCase {
    const char* identifier;
    // Equals the identifier itself when no known prefix matches, as in the freebsd row.
    const char* display;
    bool windows;
    bool macos;
    bool lin;
    // The Noto name is also the expected answer for identifiers that match no known platform.
    const char* font;
};

// One identifier goes through five functions, so the names, the three predicates and the font have
// to agree on the same prefix rule. "linux2" shows that text after the prefix is ignored, and
// "darwin" that a "win" further inside the word does not make it Windows.
TEST(PlatformName, PrefixRules) {
    const PlatformCase cases[] = {
        {"win32", "Windows", true, false, false, "malgungothic"},
        {"windows", "Windows", true, false, false, "malgungothic"},
        {"darwin", "macOS", false, true, false, "applegothic"},
        {"linux", "Linux", false, false, true, "notosanscjkkr"},
        {"linux2", "Linux", false, false, true, "notosanscjkkr"},
        {"emscripten", "emscripten", false, false, false, "notosanscjkkr"},
        {"freebsd", "freebsd", false, false, false, "notosanscjkkr"},
        // The rule is a prefix, not a substring.
        {"cygwin", "cygwin", false, false, false, "notosanscjkkr"},
    };
    for (const auto& c : cases) {
        // The rows share the same assertion lines, so the trace is what tells which identifier
        // failed.
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(platform_display_name(c.identifier), c.display);
        EXPECT_EQ(is_windows_identifier(c.identifier), c.windows);
        EXPECT_EQ(is_macos_identifier(c.identifier), c.macos);
        EXPECT_EQ(is_linux_identifier(c.identifier), c.lin);
        EXPECT_EQ(font_name_for(c.identifier), c.font);
    }
}

#ifdef __linux__
// Covers the forms without an argument, which answer for the running build; it is compiled only
// where that answer is known to be Linux.
TEST(PlatformName, ThisBuildIsLinux) {
    EXPECT_EQ(platform_identifier(), "linux");
    EXPECT_EQ(get_platform(), "Linux");
    EXPECT_TRUE(is_linux());
    EXPECT_FALSE(is_windows());
    EXPECT_FALSE(is_macos());
    EXPECT_EQ(get_font_name(), "notosanscjkkr");
}
#endif

// ---- Screen size -----------------------------------------------------------

struct ScreenCase {
    const char* name;
    // Width and height as the desktop query answers them; nullopt stands for a query that failed.
    std::optional<std::pair<int, int>> desktop;
    // nullopt means the usable area is unknown, and then only the desktop size decides the result.
    std::optional<Rect> usable;
    std::pair<int, int> expected;
};

// The desktop size less 60 by 90 is first held between 1100x740 and 1440x900. A known usable area
// then limits it to that area less 16 by 40 for the frame, but not below 780x560. For 1024x768:
// 964 is raised to 1100 and cut to 1024 - 16 = 1008; 678 is raised to 740 and cut to 768 - 40 =
// 728. A desktop without a positive width and height takes the 1440x900 fallback, and that check
// has to precede the subtraction, because INT_MIN + 1 - 90 would overflow.
TEST(ScreenSize, DesktopRule) {
    const std::optional<Rect> unknown;
    const ScreenCase cases[] = {
        {"query failed", std::nullopt, unknown, {1440, 900}},
        {"large desktop", std::pair{2560, 1440}, unknown, {1440, 900}},
        {"exactly the ceiling plus margins", std::pair{1500, 990}, unknown, {1440, 900}},
        {"one below the ceiling", std::pair{1499, 989}, unknown, {1439, 899}},
        {"laptop 1366x768", std::pair{1366, 768}, unknown, {1306, 740}},
        {"900 high", std::pair{1440, 900}, unknown, {1380, 810}},
        {"exactly the floor plus margins", std::pair{1160, 830}, unknown, {1100, 740}},
        {"one above the floor", std::pair{1161, 831}, unknown, {1101, 741}},
        {"tiny desktop, usable area unknown", std::pair{800, 600}, unknown, {1100, 740}},
        {"no area is a failed query", std::pair{0, 0}, unknown, {1440, 900}},
        {"negative size is a failed query", std::pair{-1920, 1080}, unknown, {1440, 900}},
        {"extreme values do not overflow", std::pair{INT_MAX, INT_MAX}, unknown, {1440, 900}},
        {"lowest height near int range", std::pair{1920, INT_MIN + 1}, unknown, {1440, 900}},
        // The window with its frame fits the usable area.
        {"1920x1080", std::pair{1920, 1080}, Rect{0, 0, 1920, 1080}, {1440, 900}},
        {"1440x900", std::pair{1440, 900}, Rect{0, 0, 1440, 900}, {1380, 810}},
        {"1366x768", std::pair{1366, 768}, Rect{0, 0, 1366, 768}, {1306, 728}},
        {"1366x768 with a task bar", std::pair{1366, 768}, Rect{0, 0, 1366, 728}, {1306, 688}},
        {"1280x800", std::pair{1280, 800}, Rect{0, 0, 1280, 800}, {1220, 740}},
        {"1024x768", std::pair{1024, 768}, Rect{0, 0, 1024, 768}, {1008, 728}},
        {"1024x768 with a top panel", std::pair{1024, 768}, Rect{0, 27, 1024, 741}, {1008, 701}},
        {"800x600", std::pair{800, 600}, Rect{0, 0, 800, 600}, {784, 560}},
        {"640x480 keeps the smallest window",
         std::pair{640, 480},
         Rect{0, 0, 640, 480},
         {780, 560}},
        {"usable area with no size is ignored",
         std::pair{1024, 768},
         Rect{0, 0, 0, 0},
         {1100, 740}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A simple lambda capture needs a variable, not a member such as c.desktop, hence the two
        // local copies.
        const auto desktop = c.desktop;
        const auto usable = c.usable;
        // Both queries are passed in as callables, so the rule is tested without a real display.
        EXPECT_EQ(
            get_optimal_screen_size([desktop] { return desktop; }, [usable] { return usable; }),
            c.expected);
    }
}

// The position is that of the window's content, with the title bar above it. For 1440x900 on
// 1920x1080, x is (1920 - 1440) / 2 = 240, and y is 32 for the title bar plus half of the spare
// height, (1080 - 40 - 900) / 2 = 70. The offset of the usable area is added to both, which
// matters for a top panel or a second monitor at x = 1920. Negative spare room counts as 0, as in
// the 640x480 row.
TEST(ScreenSize, WindowSitsInTheUsableAreaWithItsTitleBar) {
    struct Case {
        Rect usable;
        int w, h;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 1440, 900, {240, 32 + 70}},
        {{0, 0, 800, 600}, 784, 560, {8, 32}},
        {{0, 27, 1024, 741}, 1008, 701, {8, 27 + 32}},
        {{1920, 0, 1366, 768}, 1306, 728, {1920 + 30, 32}},
        // A window larger than the area still keeps its title bar on it.
        {{0, 0, 640, 480}, 780, 560, {0, 32}},
    };
    for (const Case& c : cases) {
        const Point p = window_position(c.usable, c.w, c.h);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        // Subtracting the title height gives the top edge of the bar, the part a user needs to be
        // able to drag the window.
        EXPECT_GE(p.y - WINDOW_TITLE_HEIGHT, c.usable.y) << "the title bar is on the desktop";
    }
}

// An exception from the desktop query must not reach the caller. It gives the same 1440x900 as a
// query that answers nullopt, and so does a default-constructed query.
TEST(ScreenSize, ThrowingOrMissingQueryFallsBack) {
    const UsableAreaQuery none = [] { return std::optional<Rect>(); };
    EXPECT_EQ(
        get_optimal_screen_size(
            []() -> std::optional<std::pair<int, int>> { throw std::runtime_error("no display"); },
            none),
        std::pair(1440, 900));
    EXPECT_EQ(get_optimal_screen_size(DesktopQuery{}, none), std::pair(1440, 900));
}

// Restores one environment variable when the test ends.
class EnvGuard {
  public:
    // The value is copied into a string because the pointer from getenv may become invalid once
    // the test calls setenv. The name is kept as a bare pointer, so it has to outlive the guard;
    // the tests pass string literals.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) {
            saved_ = v;
        }
    }
    ~EnvGuard() {
        if (saved_) {
            // The last argument 1 makes setenv overwrite what the test left behind; with 0 the old
            // value would not come back.
            setenv(name_, saved_->c_str(), 1);
        } else {
            // A variable that was absent is removed again rather than set to an empty text, since
            // code may treat the two differently.
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly after another test had changed it.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    const char* name_;
    // nullopt records that the variable did not exist, which differs from existing with an empty
    // value.
    std::optional<std::string> saved_;
};

// SDL is shut down first, so the test can show that query_desktop_size starts the video subsystem
// by itself and leaves it running. The SDL calls further down rely on that, as they need video to
// be initialised.
TEST(ScreenSize, DefaultQueryInitialisesVideoAndReadsTheMode) {
    SDL_Quit();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    const auto desktop = query_desktop_size();
    ASSERT_TRUE(desktop.has_value()) << SDL_GetError();
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // The expected values come from SDL for display 0, because the size of the display depends on
    // the machine running the test.
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
    EXPECT_EQ(*desktop, std::pair(mode.w, mode.h));
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const auto area = query_usable_area();
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(*area, (Rect{usable.x, usable.y, usable.w, usable.h}));
    const auto [w, h] = get_optimal_screen_size();
    // Repeats the rule with live numbers. The order matters: the outermost max comes last, so the
    // smallest window size wins even over a usable area that is too small for it.
    EXPECT_EQ(w, std::max(MIN_SCREEN_WIDTH, std::min(std::clamp(mode.w - 60, 1100, 1440),
                                                     usable.w - WINDOW_FRAME_WIDTH)));
    EXPECT_EQ(h, std::max(MIN_SCREEN_HEIGHT, std::min(std::clamp(mode.h - 90, 740, 900),
                                                      usable.h - WINDOW_FRAME_HEIGHT)));
    SDL_Quit();
}

TEST(ScreenSize, UnusableVideoDriverGivesTheFallback) {
    // Declared before the variable is changed, so the destructor restores the driver on each way
    // out of the test.
    EnvGuard guard("SDL_VIDEODRIVER");
    // SDL chooses its video driver when video is initialised, so a running subsystem would ignore
    // the new name. Quitting first forces a fresh start, which then fails.
    SDL_Quit();
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(query_desktop_size().has_value());
    EXPECT_EQ(get_optimal_screen_size(), std::pair(1440, 900));
    // Leaves no SDL state behind that was set up under the changed environment.
    SDL_Quit();
}

// ---- Audio driver default ----------------------------------------------------

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
TEST(DisplayEnvironment, AudioDriverSetOnlyWhenAbsent) {
    struct Case {
        const char* name;
        // nullopt removes the variable before the call; a string sets it, even when that string is
        // empty.
        std::optional<std::string> before;
        std::string after;
    };
    // Presence decides, not content: the default is written only when the variable does not exist,
    // so a user's choice is kept, and so is a deliberately blank value.
    const Case cases[] = {
        {"unset", std::nullopt, "pulseaudio"},
        {"present but empty", std::string(), ""},
        {"chosen by the user", std::string("alsa"), "alsa"},
    };
    // One guard around the loop is enough: the rows overwrite each other's value, and the original
    // returns after the last one.
    EnvGuard guard("SDL_AUDIODRIVER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            setenv("SDL_AUDIODRIVER", c.before->c_str(), 1);
        } else {
            // The surrounding environment may already define the variable, so the unset row has to
            // remove it explicitly.
            unsetenv("SDL_AUDIODRIVER");
        }
        setup_display_environment();
        const char* value = std::getenv("SDL_AUDIODRIVER");
        // Has to be fatal, because building a std::string from a null pointer on the next line is
        // undefined behaviour.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value), c.after);
    }
}
#endif

// ---- Resource paths ------------------------------------------------------------

class ResourcePaths : public ::testing::Test {
  protected:
    // The override outlives a single test in the process, so it is cleared here, which also runs
    // after a failed assertion.
    void TearDown() override { set_resource_base_override(std::nullopt); }
};

TEST_F(ResourcePaths, DevelopmentTreeIsTheDirectoryOfThePrograms) {
    // Test programs run from the build tree, never from an installed layout;
    // the build puts the assets beside them, and none into the source tree.
    EXPECT_FALSE(is_packaged_run());
    // The build passes this path in as a macro; u8path reads it as UTF-8 whatever the native
    // narrow encoding is.
    const fs::path data_dir = fs::u8path(HWIRODAM_TEST_DEV_DATA_DIR);
    EXPECT_TRUE(resource_base_dir().is_absolute());
    // equivalent asks whether both paths lead to the same directory, so links or another spelling
    // do not matter. It needs existing paths and throws when neither exists.
    EXPECT_TRUE(fs::equivalent(resource_base_dir(), data_dir));
    EXPECT_EQ(fs::path(get_resource_path(FONT_RELATIVE_PATH)),
              resource_base_dir() / "assets" / "fonts" / "malgun.ttf");
    EXPECT_TRUE(
        fs::equivalent(fs::path(get_resource_path(FONT_RELATIVE_PATH)), test::korean_font_path()));
    EXPECT_EQ(session_log_dir().filename(), "session_logs");
    // The logs sit under the source root, unlike the assets. Only the parent directory is compared
    // on disk; for session_logs itself the name is enough, so it need not exist yet.
    EXPECT_TRUE(
        fs::equivalent(session_log_dir().parent_path(), fs::path(HWIRODAM_SOURCE_ROOT) / "shared"));
}

// The facts are private: always the user's own data folder, never the
// sources, even when run from a development tree.
TEST_F(ResourcePaths, FamilyFactsLiveInThePerUserDataFolder) {
    EnvGuard xdg("XDG_DATA_HOME");
    TempDir home;
    // A fresh temporary folder stands in for the user's data folder, so the test neither depends
    // on nor touches real family data.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    const std::optional<fs::path> file = family_facts_file();
    ASSERT_TRUE(file.has_value());
    // Compares the path alone. The test creates no such file, so an answer does not depend on the
    // file being there.
    EXPECT_EQ(*file, home.path() / "hwirodam" / "family" / "family_facts.json");
}

TEST_F(ResourcePaths, JoinsWithTheBaseWhetherOrNotTheFileExists) {
    EXPECT_EQ(FONT_RELATIVE_PATH, "assets/fonts/malgun.ttf");
    TempDir base;
    // With a base the test controls, the joined result can be compared as an exact string,
    // including the row with a Hangul file name.
    set_resource_base_override(base.path());
    struct Case {
        const char* relative;
        std::string expected;
    };
    const std::string root = base.path().string();
    const Case cases[] = {
        {"assets/fonts/malgun.ttf", root + "/assets/fonts/malgun.ttf"},
        {"malgun.ttf", root + "/malgun.ttf"},
        {"assets/icons/없는그림.png", root + "/assets/icons/없는그림.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(get_resource_path(c.relative), c.expected);
        // Confirms that the file really is missing, so the path above was produced without looking
        // for it.
        EXPECT_FALSE(fs::exists(c.expected));
    }
    // Clearing the override has to bring back the development directory within the same run, so an
    // overridden base must not stick.
    set_resource_base_override(std::nullopt);
    EXPECT_TRUE(fs::equivalent(resource_base_dir(), fs::u8path(HWIRODAM_TEST_DEV_DATA_DIR)));
}

// packaged_data_dir is given the bin directory and looks for share/hwirodam beside it. The
// directory counts only if it holds an assets directory: an empty data directory or a plain file
// named assets gives nullopt.
TEST_F(ResourcePaths, PackagedLayoutIsRecognisedByItsAssets) {
    struct Case {
        const char* name;
        bool make_assets_dir;
        bool make_assets_file;
        bool packaged;
    };
    const Case cases[] = {
        {"installed data with assets", true, false, true},
        {"data directory without assets", false, false, false},
        {"assets is a plain file", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prefix for each row keeps the assets of one row from turning the next into a
        // packaged layout.
        TempDir prefix;
        fs::create_directories(prefix.path() / "bin");
        const fs::path data = prefix.path() / "share" / "hwirodam";
        // Created for all rows, so what is under assets is the only difference between them.
        fs::create_directories(data);
        if (c.make_assets_dir) {
            fs::create_directories(data / "assets" / "fonts");
        }
        if (c.make_assets_file) {
            test::write_file(data / "assets", "not a directory");
        }
        const auto found = packaged_data_dir(prefix.path() / "bin");
        // Both outcomes are checked here; the details below apply only when a directory was found.
        ASSERT_EQ(found.has_value(), c.packaged);
        if (found) {
            EXPECT_TRUE(found->is_absolute());
            EXPECT_TRUE(fs::equivalent(*found, data));
        }
    }
}

// ASCII letters are lowered, digits stay, and spaces, hyphens, underscores and dots drop out:
// "Noto-Sans_CJK.KR 2" becomes "notosanscjkkr2". A name written only in Hangul leaves nothing, so
// callers have to expect an empty result.
TEST(FontName, SimplifiedForm) {
    struct Case {
        const char* name;
        const char* simple;
    };
    const Case cases[] = {
        {"Noto Sans CJK KR", "notosanscjkkr"},
        {"Malgun Gothic", "malgungothic"},
        {"AppleGothic", "applegothic"},
        {"Noto-Sans_CJK.KR 2", "notosanscjkkr2"},
        {"맑은 고딕", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simplify_font_name(c.name), c.simple);
    }
}

// ---- Pointer mapping -------------------------------------------------------------

TEST(PointerClamp, LimitsToTheRange) {
    struct Case {
        double value;
        double expected;
    };
    // Both limits belong to the range, so 0.0 and 1.0 come back unchanged.
    const Case cases[] = {{0.5, 0.5}, {-0.2, 0.0}, {1.3, 1.0}, {0.0, 0.0}, {1.0, 1.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(_clamp(c.value, 0.0, 1.0), c.expected) << c.value;
    }
}

SDL_Event mouse_press(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, not pixels: (0.5, 0.25) on the 1440x900
// surface is (720, 225).
SDL_Event finger_down(float x, float y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key_down() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    return e;
}

// In the order the page reports a canvas box, as every case table lists it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
CanvasMetrics canvas(double left, double top, double width, double height) {
    // The client point and the viewport are left as a new CanvasMetrics has them; the two helpers
    // below add them where a case needs them.
    CanvasMetrics m;
    m.left = left;
    m.top = top;
    m.width = width;
    m.height = height;
    return m;
}

// The coordinates are separate optionals so that a case can supply just one of them.
CanvasMetrics with_client(CanvasMetrics m, std::optional<double> x, std::optional<double> y) {
    m.client_x = x;
    m.client_y = y;
    return m;
}

CanvasMetrics with_viewport(CanvasMetrics m, double w, double h) {
    m.viewport_width = w;
    m.viewport_height = h;
    return m;
}

class PointerMapping : public ::testing::Test {
  protected:
    void SetUp() override {
        // Page positions are scaled to the size of this surface, so the expected points in these
        // tests follow from 1440x900.
        screen_.reset(SDL_CreateRGBSurfaceWithFormat(0, 1440, 900, 32, SDL_PIXELFORMAT_ARGB8888));
        ASSERT_NE(screen_, nullptr) << SDL_GetError();
    }
    // The metrics source is shared by the whole process; left in place, it would answer in later
    // tests.
    void TearDown() override { set_canvas_metrics_source(nullptr); }

    // Installs a source answering `metrics`; nullopt installs one that has none.
    void install(std::optional<CanvasMetrics> metrics) {
        // The metrics are captured by value, so the source stays valid after install returns.
        set_canvas_metrics_source([metrics] { return metrics; });
    }

    SurfacePtr screen_;
};

// For a finger, the client point within the canvas box is tried first, then the finger fraction
// through the viewport, and last the fraction times the surface size. An attempt with an absent,
// non-finite or zero-sized input passes on to the next. Many rows give the finger a different
// place from the client point, so the result shows which attempt answered. A mouse press is taken
// as it stands, and rejected if it is off the surface.
TEST_F(PointerMapping, EventsAgainstPageMetrics) {
    struct Case {
        const char* name;
        // Separates having no source at all from having one that answers nullopt; both have to end
        // in the plain finger mapping.
        bool has_source;
        std::optional<CanvasMetrics> metrics;
        SDL_Event event;
        // Points may equal the surface width or height, since a fraction of 1 maps to 1440 or 900;
        // nullopt means the event yields no position.
        std::optional<Point> expected;
    };
    // Client (460, 275) gives (460 - 100) / 720 = 0.5 and (275 - 50) / 450 = 0.5, hence (720,
    // 450). Client x 900 gives 1.11, which is limited to 1 and becomes 1440.
    const CanvasMetrics half = canvas(100, 50, 720, 450);
    // Finger x 0.25 is 360 in the viewport, and (360 - 120) / 960 = 0.25 gives 360 on the surface.
    // Finger y 0.5 is 400 of 800, hence 450.
    const CanvasMetrics wide = with_viewport(canvas(120, 0, 960, 800), 1440, 800);
    const Case cases[] = {
        {"client point inside the canvas", true, with_client(half, 460, 275),
         finger_down(0.9f, 0.9f), Point{720, 450}},
        {"client point above and left of the canvas", true, with_client(half, 90, 40),
         finger_down(0.9f, 0.9f), Point{0, 0}},
        {"client point beyond the canvas", true, with_client(half, 900, 600),
         finger_down(0.1f, 0.1f), Point{1440, 900}},
        {"finger through the viewport", true, wide, finger_down(0.25f, 0.5f), Point{360, 450}},
        {"client 0,0 is a real point", true,
         with_client(with_viewport(canvas(0, 0, 720, 450), 1440, 900), 0, 0),
         finger_down(0.5f, 0.5f), Point{0, 0}},
        {"one client member alone is not a point", true, with_client(wide, 1000, std::nullopt),
         finger_down(0.25f, 0.5f), Point{360, 450}},
        {"viewport width 0 skips the viewport mapping", true,
         with_viewport(canvas(120, 0, 960, 800), 0, 800), finger_down(0.5f, 0.25f),
         Point{720, 225}},
        {"canvas height 0 fails both page attempts", true,
         with_client(with_viewport(canvas(0, 0, 720, 0), 1440, 900), 10, 10),
         finger_down(0.5f, 0.25f), Point{720, 225}},
        {"missing left makes the mapping give up", true,
         [] {
             // If the missing left were read as 0, the client point would map to (1400, 880); the
             // expected (720, 225) shows that the box was not used.
             CanvasMetrics m = with_client(canvas(0, 0, 720, 450), 700, 440);
             m.left.reset();
             return m;
         }(),
         finger_down(0.5f, 0.25f), Point{720, 225}},
        {"infinite clientX counts as absent", true,
         with_client(with_viewport(canvas(0, 0, 1440, 900), 1440, 900), Inf, 0),
         finger_down(0.5f, 0.5f), Point{720, 450}},
        {"NaN clientY counts as absent", true,
         with_client(with_viewport(canvas(0, 0, 1440, 900), 1440, 900), 100, NaN),
         finger_down(0.5f, 0.5f), Point{720, 450}},
        {"infinite canvas width counts as absent", true,
         with_client(canvas(0, 0, Inf, 900), 700, 450), finger_down(0.5f, 0.25f), Point{720, 225}},
        {"NaN left counts as absent", true, with_client(canvas(NaN, 0, 1440, 900), 700, 450),
         finger_down(0.5f, 0.25f), Point{720, 225}},
        {"NaN viewport counts as absent", true, with_viewport(canvas(0, 0, 1440, 900), NaN, 900),
         finger_down(0.5f, 0.25f), Point{720, 225}},
        {"mouse press ignores the metrics", true, with_client(half, 460, 275),
         mouse_press(300, 200), Point{300, 200}},
        {"mouse press without metrics", false, std::nullopt, mouse_press(1439, 899),
         Point{1439, 899}},
        {"source with nothing to say", true, std::nullopt, finger_down(0.5f, 0.25f),
         Point{720, 225}},
        {"finger beyond the range, no metrics", false, std::nullopt, finger_down(1.3f, -0.2f),
         Point{1440, 0}},
        {"finger inside, no metrics", false, std::nullopt, finger_down(0.5f, 0.25f),
         Point{720, 225}},
        {"infinite finger is clamped", false, std::nullopt,
         finger_down(std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity()),
         Point{1440, 0}},
        {"NaN finger gives no position", false, std::nullopt,
         finger_down(std::numeric_limits<float>::quiet_NaN(), 0.5f), std::nullopt},
        {"NaN finger through the viewport gives no position", true,
         with_viewport(canvas(0, 0, 1440, 900), 1440, 900),
         finger_down(0.5f, std::numeric_limits<float>::quiet_NaN()), std::nullopt},
        {"key event has no position", false, std::nullopt, key_down(), std::nullopt},
        {"mouse press outside the surface", false, std::nullopt, mouse_press(-5, 100),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.has_source) {
            install(c.metrics);
        } else {
            // Removes the source of the previous row, which would otherwise still answer.
            set_canvas_metrics_source(nullptr);
        }
        EXPECT_EQ(get_touch_pos(c.event, screen_.get()), c.expected);
    }
}

TEST_F(PointerMapping, ClientMappingNeedsMetrics) {
    // No source is installed yet, so there is no canvas box to map through.
    EXPECT_EQ(_map_web_client_to_screen(screen_.get(), 460, 275), std::nullopt);
    install(canvas(100, 50, 720, 450));
    EXPECT_EQ(_map_web_client_to_screen(screen_.get(), 460, 275), (Point{720, 450}));
    // The metrics are valid at this point, so the null surface alone is what causes the empty
    // result.
    EXPECT_EQ(_map_web_client_to_screen(nullptr, 460, 275), std::nullopt);
    EXPECT_EQ(_map_web_client_to_screen(screen_.get(), NaN, 275), std::nullopt);
}

TEST_F(PointerMapping, MetricsAreReadAfreshAtEveryCall) {
    // The canvas box matches the surface in size and origin, so client points come back unchanged.
    CanvasMetrics current = with_client(canvas(0, 0, 1440, 900), 100, 100);
    int reads = 0;
    // Captures by reference so that later changes to current are seen. The source must therefore
    // not be called after the body ends; TearDown removes it.
    set_canvas_metrics_source([&] {
        ++reads;
        return std::optional<CanvasMetrics>(current);
    });
    EXPECT_EQ(get_touch_pos(finger_down(0.5f, 0.5f), screen_.get()), (Point{100, 100}));
    current.client_x = 700;
    current.client_y = 800;
    EXPECT_EQ(get_touch_pos(finger_down(0.5f, 0.5f), screen_.get()), (Point{700, 800}));
    // A lower bound, because one call may read the metrics more than once.
    EXPECT_GE(reads, 2);

    const int before = reads;
    EXPECT_EQ(get_touch_pos(mouse_press(5, 6), screen_.get()), (Point{5, 6}));
    EXPECT_EQ(reads, before) << "a mouse press must not consult the page";
}

// An exception from the page is treated like a source without metrics, so the touch still lands
// through the plain finger mapping instead of being lost.
TEST_F(PointerMapping, FailingPageCountsAsNoMetrics) {
    set_canvas_metrics_source(
        []() -> std::optional<CanvasMetrics> { throw std::runtime_error("page gone"); });
    EXPECT_EQ(_get_web_canvas_metrics(), std::nullopt);
    EXPECT_EQ(get_touch_pos(finger_down(0.5f, 0.25f), screen_.get()), (Point{720, 225}));
}

TEST_F(PointerMapping, ResultStaysOnTheSurfaceForHostileInput) {
    // Chosen to break arithmetic: 1e308 overflows to infinity when scaled up, 4.9e-324 is a tiny
    // divisor, and 3e9 does not fit an int, so a conversion before clamping would be undefined.
    const double specials[] = {0.0,      -0.0, 1.0, -1.0, 0.5,    720.0, -1e308, 1e308,
                               4.9e-324, NaN,  Inf, -Inf, 1e-300, 3e9,   -3e9};
    const float finger_specials[] = {0.0f,
                                     1.0f,
                                     0.5f,
                                     -3.0f,
                                     3.0f,
                                     1e38f,
                                     -1e38f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
    // The empty surface and the one-pixel sizes test the limits where width or height leaves
    // almost no valid range.
    const std::pair<int, int> sizes[] = {{1440, 900}, {1, 1}, {0, 0}, {3000, 1}};
    std::mt19937 gen(20240611u);  // fixed so a failure can be replayed
    auto pick = [&](const auto& table) {
        // The upper bound of this distribution is inclusive, hence the size minus one.
        std::uniform_int_distribution<std::size_t> d(0, std::size(table) - 1);
        return table[d(gen)];
    };
    auto maybe = [&]() -> std::optional<double> {
        // About one member in five is absent, which mixes incomplete boxes with complete ones and
        // so reaches the different fallbacks.
        if (std::bernoulli_distribution(0.2)(gen)) {
            return std::nullopt;
        }
        return pick(specials);
    };
    for (const auto& [w, h] : sizes) {
        SurfacePtr screen(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        for (int i = 0; i < 5000; ++i) {
            CanvasMetrics m;
            for (auto* member : {&m.left, &m.top, &m.width, &m.height, &m.client_x, &m.client_y,
                                 &m.viewport_width, &m.viewport_height}) {
                *member = maybe();
            }
            install(m);
            // Values on, just inside and just outside the edges, plus the int extremes, where
            // careless arithmetic on a mouse position would overflow.
            const int coords[] = {-1, 0, w / 2, w, h, w + 1, h + 1, INT_MIN, INT_MAX};
            const SDL_Event event = i % 3 == 0
                                        ? mouse_press(pick(coords), pick(coords))
                                        : finger_down(pick(finger_specials), pick(finger_specials));
            const auto pos = get_touch_pos(event, screen.get());
            // No position is a valid answer here; the test only demands that a returned point
            // stays on the surface, with its far edges included.
            if (pos) {
                ASSERT_GE(pos->x, 0);
                ASSERT_LE(pos->x, w);
                ASSERT_GE(pos->y, 0);
                ASSERT_LE(pos->y, h);
            }
            // Called directly as well, so that the client point varies independently of the one in
            // the metrics.
            const auto mapped =
                _map_web_client_to_screen(screen.get(), pick(specials), pick(specials));
            if (mapped) {
                ASSERT_GE(mapped->x, 0);
                ASSERT_LE(mapped->x, w);
                ASSERT_GE(mapped->y, 0);
                ASSERT_LE(mapped->y, h);
            }
        }
    }
}

}  // namespace
}  // namespace hwirodam
