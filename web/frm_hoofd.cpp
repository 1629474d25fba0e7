// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/frm_hoofd.h"

#include "core/exercise_state.h"
#include "core/settings_input.h"
#include "platform/conversion.h"
#include "web/page.h"

#include <utility>

namespace web {

// Builds the settings view over the shared exercise state, and calls m_openExercise only once that
// state has taken valid settings.
frm_hoofd::frm_hoofd(core::ExerciseState &state, std::function<void()> openExercise)
    : m_state(state)
    , m_openExercise(std::move(openExercise))
{
    // Fills the fields at construction, so they already hold the state's values when show() later
    // reveals the view.
    Form_Load();
}

void frm_hoofd::Form_Load()
{
    // speed_step goes to the speed field and flash_interval to the start field, both through
    // platform::toText, as the desktop window does.
    page::setText("frm_hoofd-txt_speed", platform::toText(m_state.speed_step));
    page::setText("frm_hoofd-txt_start", platform::toText(m_state.flash_interval));
}

void frm_hoofd::show()
{
    m_shown = true;
    page::showView("frm_hoofd", "Form1", "frm_hoofd-txt_start");
}

void frm_hoofd::cmd_start_Click(std::string_view startText, std::string_view speedText)
{
    if (!m_shown)
        return; // a second press while the exercise is already opening
    // A refusal names the field at fault; any field other than StartInterval is reported on the
    // speed field.
    if (const auto refusal = core::takeSettings(m_state, startText, speedText)) {
        const bool start = refusal->field == core::SettingsRefusal::Field::StartInterval;
        page::showInputError(refusal->message, start ? "frm_hoofd-txt_start" : "frm_hoofd-txt_speed");
        return;
    }
    // Cleared before the exercise opens, so a second press in the meantime returns at the check
    // above.
    m_shown = false;
    m_openExercise();
}

} // namespace web
