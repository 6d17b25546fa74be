/*
 * Draws the current file's progress on two skin elements. Attach keeps their interfaces and the
 * bar's rectangle, and ShowProgress moves the bar's right edge and writes the percentage text.
 */
#include "gui/progress_display.h"

#include <algorithm>
#include <string>

#include "core/runs/mul_div.h"

void ProgressDisplay::Attach(ISkinObject* pbpos, ISkinObject* pb) {
  pbposText_ = pbpos ? QueryInterface<ISkinElementText>(pbpos) : nullptr;
  pbposPlacement_ = pbpos ? QueryInterface<ISkinElementPlacement>(pbpos) : nullptr;
  pbPlacement_ = pb ? QueryInterface<ISkinElementPlacement>(pb) : nullptr;
  barRect_ = pbPlacement_ ? pbPlacement_->GetPlacement() : SkinRect{};
}

void ProgressDisplay::ShowProgress(int32_t value, bool busy) {
  if (!busy) value = 0;
  value = std::clamp(value, 0, FullScale);

  // The right edge grows in proportion to the value: 5000 of 10000 gives MulDiv(5000, 442, 10000)
  // = 221 pixels past Left, and 5000 / 100 shows as 50%.
  barRect_.Right = barRect_.Left + MulDiv(value, BarTravel, FullScale);
  if (pbPlacement_) {
    pbPlacement_->SetPlacement(barRect_);
    pbPlacement_->Repaint();
  }
  const int32_t percent = std::min(value / 100, 100);
  ShowText(std::to_string(percent) + "%");
}

void ProgressDisplay::ResetAfterRun(bool& busy) {
  ShowProgress(0, busy);
  busy = false;
  BlankPercentage();
}

void ProgressDisplay::ShowText(const std::string& text) {
  if (pbposText_) pbposText_->AssignText(text);
  if (pbposPlacement_) pbposPlacement_->Repaint();
}
