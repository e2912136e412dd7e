// The caregiver's area as a screen over the menu: the area's own screens
// take the keys, the typing and the presses; its preview is the play screen,
// drawn by the engine; its row to the records opens their view over it.
#pragma once

#include "family/caregiver_area.h"
#include "screens/over_menu_screen.h"

#include <functional>
#include <memory>

namespace hwirodam {

class CaregiverScreen final : public OverMenuScreen {
  public:
    using DrawPreview = std::function<void(const FamilyFact& fact, bool question)>;
    using OpenRecords = std::function<std::unique_ptr<OverMenuScreen>()>;
    // Text input is on while the screen lives. Without `open_records` the
    // area's row to the records closes it.
    CaregiverScreen(std::unique_ptr<CaregiverArea> area, DrawPreview draw_preview,
                    OpenRecords open_records);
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
    OpenRecords open_records_;
    bool text_input_before_ = false;
};

}  // namespace hwirodam
