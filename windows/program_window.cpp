// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/program_window.h"

#include "platform/window_services.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QWindow>

namespace windows {

using namespace Qt::StringLiterals;

namespace {

QFont scaledFont(const QFont &font, double factor)
{
    // Only the point size changes: a 12 pt design font at factor 1.5 becomes 18 pt.
    QFont scaled = font;
    scaled.setPointSizeF(font.pointSizeF() * factor);
    return scaled;
}

} // namespace

ProgramWindow::ProgramWindow(QWidget *parent)
    : QWidget(parent)
{
    auto *fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    // XOR flips only the full-screen bit, so maximized or minimized bits stay as they were.
    connect(fullScreen, &QShortcut::activated, this,
            [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
}

void ProgramWindow::setDesignSize(QSize twips)
{
    // Stored first, since applyDesign scales against it.
    m_designTwips = twips;
    resize(twipsSize(twips));
    // Forced, so controls, fonts and rescaled() follow even when the resize left factor and origin
    // unchanged.
    applyDesign(true);
}

void ProgramWindow::setDesignFont(QWidget *widget, const QFont &font)
{
    // Kept so that applyDesign can rescale the font later; it is applied at the current factor
    // now.
    m_fonts.emplace_back(widget, font);
    widget->setFont(scaledFont(font, m_factor));
}

void ProgramWindow::applyDesign(bool force)
{
    // Without a design size or a client area there is nothing to scale against.
    if (m_designTwips.isEmpty() || size().isEmpty())
        return;
    // Exactly 1 at the design size, so nothing there moves by a rounding.
    const double factor = size() == twipsSize(m_designTwips) ? 1.0 : fitFactor(size(), m_designTwips);
    const QPoint origin = centredOrigin(size(), m_designTwips, factor);
    // An unforced call whose factor and origin are unchanged moves nothing.
    if (!force && factor == m_factor && origin == m_origin)
        return;
    m_factor = factor;
    m_origin = origin;
    for (const auto &[control, box] : m_boxes)
        control->setGeometry(scaledBox(box, factor, origin));
    for (const auto &[widget, font] : m_fonts)
        widget->setFont(scaledFont(font, factor));
    // Runs after geometry and fonts, so subclasses see the new sizes.
    rescaled();
}

QPushButton *ProgramWindow::placeEinde(const TwipsBox &box)
{
    auto *button = place<QPushButton>(u"cmd_exit"_s, box, u"&Einde"_s);
    button->setAccessibleName(u"Einde"_s);
    button->setAutoDefault(true); // Enter presses the focused button, as Space does
    return button;
}

void ProgramWindow::endProgram()
{
    platform::endProgram(0);
}

void ProgramWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyDesign();
}

void ProgramWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Connected once, on the first show that has a native window.
    if (!m_watchesScreen && windowHandle()) {
        // A screen of another pixel ratio wants the pictures drawn anew.
        m_watchesScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { applyDesign(true); });
    }
    // The first focus is placed only on the first show; later shows leave the focus where it is.
    if (!m_focusPlaced && m_firstFocus) {
        m_focusPlaced = true;
        m_firstFocus->setFocus();
    }
}

void ProgramWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Closing through the frame ends the whole program.
    endProgram();
}

} // namespace windows
