// A row of the caregiver's area as a caregiver reaches it: G on the menu,
// the number (chosen first when none is kept), then the row by keys; the
// records' view is its "기록 보기" row.
#pragma once

#include "engine_harness.h"
#include "family/caregiver_area.h"

#include <string>
#include <vector>

namespace hwirodam::test {

// The area's first screen with the focus on `row`'s button.
inline void focus_area_row(EngineHarness& h, AreaAction row, const std::string& number = "1234") {
    const auto enter = [&] {
        for (char d : number) h.key(SDLK_0 + (d - '0'));
        h.key(SDLK_RETURN);
        h.frame();
        h.settle();
    };
    h.settle();
    h.key(SDLK_g);
    h.frame();
    h.settle();
    enter();
    const CaregiverArea* area = h.game->caregiver_area();
    if (area != nullptr && area->screen() != CaregiverArea::Screen::MAIN) {
        // The first use: the same number a second time.
        enter();
        area = h.game->caregiver_area();
    }
    ASSERT_TRUE(area != nullptr && area->screen() == CaregiverArea::Screen::MAIN);
    for (int i = 0; i < 20; ++i) {
        // The focus counts the widgets that take it.
        std::vector<AreaAction> actions;
        for (const AreaWidget& w : area->widgets()) {
            if (w.focusable()) actions.push_back(w.action);
        }
        const int f = area->focus();
        if (f >= 0 && f < static_cast<int>(actions.size()) &&
            actions[static_cast<std::size_t>(f)] == row) {
            break;
        }
        h.key(SDLK_DOWN);
        h.frame();
    }
}

inline void open_area_row(EngineHarness& h, AreaAction row, const std::string& number = "1234") {
    focus_area_row(h, row, number);
    h.key(SDLK_RETURN);
    h.frame();
}

inline void open_records_through_area(EngineHarness& h, const std::string& number = "1234") {
    open_area_row(h, AreaAction::RECORDS, number);
}

}  // namespace hwirodam::test
