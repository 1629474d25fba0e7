// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/program_window.h"

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
struct ExerciseState;
}

namespace windows {

class WindowSlots;

// The settings window: start interval and acceleration, then Start or Einde.
class frm_hoofd final : public ProgramWindow {
    Q_OBJECT

public:
    frm_hoofd(core::ExerciseState &state, WindowSlots &windowSlots);

private:
    void createControls();
    void Form_Load();
    void cmd_start_Click();
    void cmd_exit_Click();
    // A message on the bad entry; then the field has the focus, its text kept and selected.
    void refuse(QLineEdit *field, const std::string &message);

    QLabel *Label1 = nullptr;
    QLineEdit *txt_start = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txt_speed = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *cmd_start = nullptr;
    QPushButton *cmd_exit = nullptr;

    core::ExerciseState &m_state;
    WindowSlots &m_slots;
};

} // namespace windows
