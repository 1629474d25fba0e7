// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/paced_exercise.h"

namespace core {
struct ExerciseState;
}

namespace platform {
class RandomSource;
}

namespace web {

// The exercise view of the page: the browser's counterpart of the desktop's
// exercise window, with the same engine and the same timers.
class frm_werk final : public core::PacedExerciseView {
public:
    frm_werk(core::ExerciseState &state, platform::RandomSource &random,
             platform::TimeSource &time);

    void show();
    void Command1_Click() { exercise().Command1_Click(); }
    void Command2_Click() { exercise().Command2_Click(); }

    void setStimulusText(std::string_view text) override;
    [[nodiscard]] bool isStimulusVisible() const override;
    void setStimulusVisible(bool visible) override;
    void setPauseVisible(bool visible) override;
    void setIntervalText(std::string_view text) override;
    void setSeriesText(std::string_view text) override;
};

} // namespace web
