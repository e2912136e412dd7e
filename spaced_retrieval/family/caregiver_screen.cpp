/*
 * Adapts the caregiver's area to the menu's screen interface. Keys, text and pointer releases go
 * to area_, and outcome() turns the area's answer into staying, closing or opening another screen
 * on top. Drawing goes to the preview callback while the area has a fact to preview, and to the
 * area otherwise.
 */
#include "family/caregiver_screen.h"

#include <utility>

namespace hwirodam {

CaregiverScreen::CaregiverScreen(std::unique_ptr<CaregiverArea> area, DrawPreview draw_preview,
                                 OpenScreen open_screen)
    : area_(std::move(area)),
      draw_preview_(std::move(draw_preview)),
      open_screen_(std::move(open_screen)) {
    // Read before text input is started, so the destructor switches it off only if it was off
    // before this screen.
    text_input_before_ = SDL_IsTextInputActive() == SDL_TRUE;
    SDL_StartTextInput();
}

CaregiverScreen::~CaregiverScreen() {
    if (!text_input_before_) {
        SDL_StopTextInput();
    }
}

ScreenOutcome CaregiverScreen::outcome(CaregiverArea::Outcome outcome) {
    switch (outcome) {
        case CaregiverArea::Outcome::STAY:
            break;
        case CaregiverArea::Outcome::CLOSE:
            return ScreenOutcome::close();
        case CaregiverArea::Outcome::RECORDS:
        case CaregiverArea::Outcome::METHOD_SETTINGS: {
            // The area waits beneath, so leaving that screen comes back to it.
            std::unique_ptr<OverMenuScreen> next = open_screen_ ? open_screen_(outcome) : nullptr;
            if (!next) {
                return ScreenOutcome::close();
            }
            return ScreenOutcome::open(std::move(next));
        }
    }
    return ScreenOutcome::stay();
}

ScreenOutcome CaregiverScreen::key(const SDL_KeyboardEvent& key, bool guarded) {
    SDL_Event event{};
    // The area takes whole SDL events; the key event's own type field fills the union's type too.
    event.key = key;
    return outcome(area_->key_event(event, guarded));
}

ScreenOutcome CaregiverScreen::text(const SDL_Event& event) {
    return outcome(area_->key_event(event, false));
}

ScreenOutcome CaregiverScreen::release(Point pos, Point down, bool counted) {
    return outcome(area_->pointer(pos, down, counted));
}

void CaregiverScreen::draw(SDL_Surface* screen) {
    if (const std::optional<FamilyFact> fact = area_->preview_fact()) {
        draw_preview_(*fact, area_->screen() == CaregiverArea::Screen::PREVIEW_QUESTION);
    } else {
        area_->draw(screen);
    }
}

}  // namespace hwirodam
