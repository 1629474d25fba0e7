// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/frm_hoofd.h"

#include "core/exercise_state.h"
#include "core/settings_input.h"
#include "platform/conversion.h"
#include "platform/window_services.h"
#include "windows/frm_werk.h"
#include "windows/utf8.h"
#include "windows/window_font.h"
#include "windows/window_slots.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace windows {

using namespace Qt::StringLiterals;

// Controls must exist before setDesignSize scales their boxes, and Form_Load writes into the line
// edits, so it comes last.
frm_hoofd::frm_hoofd(core::ExerciseState &state, WindowSlots &windowSlots)
    : m_state(state)
    , m_slots(windowSlots)
{
    setObjectName(u"frm_hoofd"_s);
    setWindowTitle(u"Form1"_s);
    setDesignFont(this, windowFont());
    createControls();
    // The client area's design size in twips; the window opens at it.
    setDesignSize(QSize(5535, 2880));
    setFirstFocus(txt_start);
    Form_Load();
}

void frm_hoofd::createControls()
{
    Label1 = place<QLabel>(u"Label1"_s, {240, 360, 1600, 255}, u"Geef start interval"_s);

    txt_start = place<QLineEdit>(u"txt_start"_s, {2040, 360, 1575, 285});
    txt_start->setAccessibleName(u"Geef start interval"_s);
    txt_start->setAccessibleDescription(u"Mili seconden"_s);
    Label1->setBuddy(txt_start);

    Label3 = place<QLabel>(u"Label3"_s, {3840, 360, 1215, 255}, u"Mili seconden"_s);

    Label2 = place<QLabel>(u"Label2"_s, {240, 960, 1600, 255}, u"Geef versnelling"_s);

    txt_speed = place<QLineEdit>(u"txt_speed"_s, {2040, 960, 1575, 285});
    txt_speed->setAccessibleName(u"Geef versnelling"_s);
    txt_speed->setAccessibleDescription(u"Mili seconden"_s);
    Label2->setBuddy(txt_speed);

    Label4 = place<QLabel>(u"Label4"_s, {3840, 960, 1215, 255}, u"Mili seconden"_s);

    cmd_start = place<QPushButton>(u"cmd_start"_s, {240, 2160, 1695, 495}, u"&Start"_s);
    cmd_start->setAccessibleName(u"Start"_s);
    // Enter then presses the focused Start button, as Space does.
    cmd_start->setAutoDefault(true);

    // placeEinde gives the button the name cmd_exit; the connection below makes it end the
    // program.
    cmd_exit = placeEinde({3600, 2160, 1695, 495});

    // Tab moves from the start field to the speed field, then Start, then Einde.
    setTabOrder(txt_start, txt_speed);
    setTabOrder(txt_speed, cmd_start);
    setTabOrder(cmd_start, cmd_exit);

    connect(cmd_start, &QPushButton::clicked, this, &frm_hoofd::cmd_start_Click);
    connect(cmd_exit, &QPushButton::clicked, this, &frm_hoofd::cmd_exit_Click);
}

void frm_hoofd::Form_Load()
{
    txt_speed->setText(fromUtf8(platform::toText(m_state.speed_step)));
    txt_start->setText(fromUtf8(platform::toText(m_state.flash_interval)));
}

void frm_hoofd::refuse(QLineEdit *field, const std::string &message)
{
    // Parented to this window and run with exec(), so the window waits until Ok is pressed.
    QMessageBox box(QMessageBox::Warning, u"Ongeldige invoer"_s, fromUtf8(message), QMessageBox::Ok, this);
    box.setObjectName(u"inputErrorBox"_s);
    box.setTextFormat(Qt::PlainText); // the typed text is shown, never interpreted
    box.exec();
    // Brings the window forward again after the box closes, so the focus set next lands in this
    // window.
    activateWindow();
    field->setFocus();
    // With the text selected, the next keystroke replaces the refused entry.
    field->selectAll();
}

void frm_hoofd::cmd_start_Click()
{
    // Both texts go to takeSettings as UTF-8; a refusal picks txt_start for StartInterval and
    // txt_speed otherwise.
    if (const auto refusal = core::takeSettings(m_state, toUtf8(txt_start->text()), toUtf8(txt_speed->text()))) {
        refuse(refusal->field == core::SettingsRefusal::Field::StartInterval ? txt_start : txt_speed, refusal->message);
        return;
    }
    // The settings window is hidden before the exercise window is shown modally.
    m_slots.hoofd().hide();
    platform::showModal(m_slots.werk());
}

void frm_hoofd::cmd_exit_Click()
{
    // Ends the program at once with exit code 0.
    endProgram();
}

} // namespace windows
