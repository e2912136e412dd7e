// The caregiver's view of the records over the menu (or over the
// caregiver's area, which it goes back to): its pages, turned by the arrows,
// Page Up and Down, Home and End, the wheel and its buttons; P makes the report.
#pragma once

#include "records/records_view.h"
#include "screens/over_menu_screen.h"

#include <functional>
#include <string>

namespace hwirodam {

class RecordsScreen final : public OverMenuScreen {
  public:
    // `make_report` writes the report and says what came of it; `ui` must
    // outlive the screen.
    RecordsScreen(UIRenderer& ui, RecordsModel model, std::function<std::string()> make_report);

    ScreenOutcome key(const SDL_KeyboardEvent& key, bool guarded) override;
    ScreenOutcome release(Point pos, Point down, bool counted) override;
    ScreenOutcome wheel(int y) override;
    void draw(SDL_Surface* screen) override;
    long long revision() const override { return revision_; }

    // The figures and pages it was opened with.
    const RecordsModel& model() const { return model_; }
    int page() const { return page_; }
    int focus() const { return focus_; }
    // The last message (the report's), or empty.
    const std::string& status() const { return status_; }

  private:
    ScreenOutcome activate(int button);
    void turn(int page);
    void set_focus(int focus);
    void report();

    UIRenderer& ui_;
    RecordsModel model_;
    std::function<std::string()> make_report_;
    int page_ = 0;
    int focus_ = static_cast<int>(RecordsButton::Next);
    std::string status_;
    long long revision_ = 0;
};

}  // namespace hwirodam
