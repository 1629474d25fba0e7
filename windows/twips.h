// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace windows {

// A control's place and size as the window's design gives them, in twips.
struct TwipsBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// 1440 twips make an inch and 96 pixels do, so 15 twips make a device-independent pixel.
inline constexpr double twipsPerPixel = 15.0;

inline int twipsToPixels(int twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

// The design size in pixels, `factor` times the size at 96 dpi.
inline QSize twipsSize(QSize twips, double factor = 1.0)
{
    return QSize(static_cast<int>(std::lround(twipsToPixels(twips.width()) * factor)),
                 static_cast<int>(std::lround(twipsToPixels(twips.height()) * factor)));
}

// How many times its design size a client area of `client` pixels shows the
// design: as large as fits both ways, so it keeps its proportions.
inline double fitFactor(QSize client, QSize designTwips)
{
    return std::min(client.width() * twipsPerPixel / designTwips.width(),
                    client.height() * twipsPerPixel / designTwips.height());
}

// Where the design's top left corner stands when it is centred in `client`.
inline QPoint centredOrigin(QSize client, QSize designTwips, double factor)
{
    const QSize drawn = twipsSize(designTwips, factor);
    return QPoint((client.width() - drawn.width()) / 2, (client.height() - drawn.height()) / 2);
}

// A box at `factor` times the pixels it has at the design size, from
// `origin`: at 2 exactly twice today's box. Each edge is rounded on its own,
// so boxes that touch at the design size touch at any factor.
inline QRect scaledBox(const TwipsBox &box, double factor, QPoint origin = {})
{
    const int left = twipsToPixels(box.left);
    const int top = twipsToPixels(box.top);
    const auto scaled = [factor](int pixels) { return static_cast<int>(std::lround(pixels * factor)); };
    const int x = scaled(left);
    const int y = scaled(top);
    return QRect(origin.x() + x, origin.y() + y, scaled(left + twipsToPixels(box.width)) - x,
                 scaled(top + twipsToPixels(box.height)) - y);
}

} // namespace windows
