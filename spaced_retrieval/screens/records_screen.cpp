/*
 * Handles the input and the drawing of the caregiver's view of the records. Keys, pointer releases
 * and the wheel all come down to a few helpers that turn the page, move the focus ring or make the
 * report. Each helper raises the revision only when the page, the focus or the status text really
 * changes, so input without effect does not call for a new picture. The model is taken over at
 * construction, and drawing passes it on with those three values.
 */
#include "screens/records_screen.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace hwirodam {

RecordsScreen::RecordsScreen(UIRenderer& ui, RecordsModel model,
                             std::function<std::string()> make_report)
    : ui_(ui), model_(std::move(model)), make_report_(std::move(make_report)) {}

void RecordsScreen::turn(int page) {
    // A page past either end is held at the end, so callers may pass one more or one less without
    // a check. There is always at least the page of weeks, so the upper bound is never negative.
    const int next = std::clamp(page, 0, model_.page_count() - 1);
    if (next != page_) {
        page_ = next;
        ++revision_;
    }
}

void RecordsScreen::set_focus(int focus) {
    if (focus != focus_) {
        focus_ = focus;
        ++revision_;
    }
}

void RecordsScreen::report() {
    // The report is made on each call; only the redraw is skipped, when the returned text equals
    // the one already shown.
    std::string status = make_report_();
    if (status != status_) {
        status_ = std::move(status);
        ++revision_;
    }
}

// Shared by the keyboard and the pointer. `button` is a position in RecordsButton, and a number
// outside it does nothing. Only Back ends the view.
ScreenOutcome RecordsScreen::activate(int button) {
    switch (static_cast<RecordsButton>(button)) {
        case RecordsButton::Previous:
            turn(page_ - 1);
            break;
        case RecordsButton::Next:
            turn(page_ + 1);
            break;
        case RecordsButton::Report:
            report();
            break;
        case RecordsButton::Back:
            return ScreenOutcome::close();
    }
    return ScreenOutcome::stay();
}

ScreenOutcome RecordsScreen::key(const SDL_KeyboardEvent& key, bool guarded) {
    // A held key repeats; only a new press counts.
    if (key.repeat != 0) {
        return ScreenOutcome::stay();
    }
    const SDL_Keycode sym = key.keysym.sym;
    switch (sym) {
        case SDLK_ESCAPE:
            return activate(static_cast<int>(RecordsButton::Back));
        case SDLK_p:
            // Makes the report wherever the focus is and leaves the focus there. The guard does
            // not hold this key back, only Space and Return.
            report();
            break;
        case SDLK_LEFT:
        case SDLK_RIGHT:
            // The focus stops at the first and last button instead of wrapping round.
            set_focus(
                std::clamp(focus_ + (sym == SDLK_LEFT ? -1 : 1), 0, RECORDS_BUTTON_COUNT - 1));
            break;
        case SDLK_UP:
        case SDLK_DOWN:
            turn(page_ + (sym == SDLK_UP ? -1 : 1));
            break;
        case SDLK_PAGEUP:
            turn(page_ - 1);
            break;
        case SDLK_PAGEDOWN:
            turn(page_ + 1);
            break;
        case SDLK_HOME:
            turn(0);
            break;
        case SDLK_END:
            turn(model_.page_count() - 1);
            break;
        case SDLK_SPACE:
        case SDLK_RETURN:
            if (!guarded) {
                return activate(focus_);
            }
            break;
        default:
            break;
    }
    return ScreenOutcome::stay();
}

ScreenOutcome RecordsScreen::release(Point pos, Point down, bool counted) {
    if (!counted) {
        return ScreenOutcome::stay();
    }
    // The layout is worked out afresh for each release. Its rectangles must be in the enum's
    // order, because the index serves as both the focus and the button to activate.
    const std::vector<Rect> buttons = records_layout_for(ui_).buttons;
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const Rect& r = buttons[static_cast<size_t>(i)];
        // Both ends of the press must lie in the same button, so sliding off before letting go
        // cancels it.
        if (r.contains(pos) && r.contains(down)) {
            set_focus(i);
            return activate(i);
        }
    }
    return ScreenOutcome::stay();
}

ScreenOutcome RecordsScreen::wheel(int y) {
    if (y != 0) {
        // One event turns one page, however large `y` is; a positive `y` goes to the page before.
        turn(page_ + (y > 0 ? -1 : 1));
    }
    return ScreenOutcome::stay();
}

void RecordsScreen::draw(SDL_Surface* /*screen*/) {
    // Whatever else this comes to depend on must also raise the revision when it changes, as the
    // page, the focus and the status do.
    draw_records(ui_, model_, page_, focus_, status_);
}

}  // namespace hwirodam
