// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/twips.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QPushButton;

namespace windows {

// What both windows do alike: their design, in twips, drawn evenly scaled to
// the client area and centred in it (real widgets are moved and their fonts
// enlarged, so that screen readers and magnifiers find each control where it
// is drawn); F11 for full screen; one control takes the focus the first time
// the window shows; "&Einde" ends the program at once, and so does closing
// the window through its frame, for nothing would be left to show.
class ProgramWindow : public QWidget {
    Q_OBJECT

public:
    explicit ProgramWindow(QWidget *parent = nullptr);

    // How many times its design size the window now draws its design.
    [[nodiscard]] double scaleFactor() const { return m_factor; }

protected:
    // The client area's design size: the window opens at it, and at it every
    // control stands exactly where its twips put it.
    void setDesignSize(QSize twips);
    // Creates a control owned by the window, named and placed as the design has it;
    // the remaining arguments go to the control's constructor.
    template<typename Control, typename... Args>
    Control *place(const QString &name, const TwipsBox &box, Args &&...args)
    {
        auto *control = new Control(std::forward<Args>(args)..., this);
        control->setObjectName(name);
        m_boxes.emplace_back(control, box);
        control->setGeometry(scaledBox(box, m_factor, m_origin));
        return control;
    }
    // The font `widget` (the window or one of its controls) has at the design size.
    void setDesignFont(QWidget *widget, const QFont &font);
    // Called once the controls stand at a new scale or on a screen of another pixel ratio.
    virtual void rescaled() {}

    void setFirstFocus(QWidget *control) { m_firstFocus = control; }
    // The "&Einde" button at `box`; the window connects it to its cmd_exit_Click.
    QPushButton *placeEinde(const TwipsBox &box);
    static void endProgram();

    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyDesign(bool force = false);

    QSize m_designTwips;
    double m_factor = 1.0;
    QPoint m_origin;
    std::vector<std::pair<QWidget *, TwipsBox>> m_boxes; // children: the window outlives them
    std::vector<std::pair<QWidget *, QFont>> m_fonts;
    QWidget *m_firstFocus = nullptr;
    bool m_focusPlaced = false;
    bool m_watchesScreen = false;
};

} // namespace windows
