// The caregiver's area as a screen over the menu: the area's own screens
// take the keys, the typing and the presses; its preview is the play screen,
// drawn by the engine; its rows to the records and to the caregiver's
// settings open those screens over it.
#pragma once

#include "family/caregiver_area.h"
#include "screens/over_menu_screen.h"

#include <functional>
#include <memory>

namespace hwirodam {

class CaregiverScreen final : public OverMenuScreen {
  public:
    using DrawPreview = std::function<void(const FamilyFact& fact, bool question)>;
    // The screen a row that leads out of the area opens over it (the
    // records' view, the caregiver's settings); none closes the area instead.
    using OpenScreen = std::function<std::unique_ptr<OverMenuScreen>(CaregiverArea::Outcome)>;
    // Text input is on while the screen lives.
    CaregiverScreen(std::unique_ptr<CaregiverArea> area, DrawPreview draw_preview,
                    OpenScreen open_screen);
    ~CaregiverScreen() override;

    ScreenOutcome key(const SDL_KeyboardEvent& key, bool guarded) override;
    ScreenOutcome text(const SDL_Event& event) override;
    ScreenOutcome release(Point pos, Point down, bool counted) override;
    void draw(SDL_Surface* screen) override;
    long long revision() const override { return area_->revision(); }
    int guard_id() const override { return static_cast<int>(area_->screen()); }
    std::optional<Rect> typing_rect() const override { return area_->typing_rect(); }

    const CaregiverArea& area() const { return *area_; }

  private:
    ScreenOutcome outcome(CaregiverArea::Outcome outcome);

    std::unique_ptr<CaregiverArea> area_;
    DrawPreview draw_preview_;
    OpenScreen open_screen_;
    bool text_input_before_ = false;
};

}  // namespace hwirodam
