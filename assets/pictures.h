// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

class QPainter;

// The smiling face and the pause picture, drawn at whatever size a screen
// needs, so that they stay crisp on a classroom board and on a 3x screen.
namespace assets {

// The pause picture's size at a scale of 1, in device-independent pixels.
inline constexpr QSize pausePictureSize(150, 112);

// The pause picture: the face on a light grey ground that brightens towards
// the middle, `scale` times its design size, for a screen of that pixel ratio.
[[nodiscard]] QImage pausePicture(double scale = 1.0, double devicePixelRatio = 1.0);

// The face alone, on a transparent ground, filling most of a square icon.
[[nodiscard]] QImage faceIcon(int size);

// The face on the pause picture's ground, opaque to the corners, kept within
// the middle 80 % that a launcher may cut to a circle (a maskable icon, and
// the icon an iPad puts on its home screen).
[[nodiscard]] QImage opaqueIcon(int size);

// The same drawings as SVG: the face on a 256-pixel square, and the pause picture.
[[nodiscard]] QString scalableFace();
[[nodiscard]] QString scalablePausePicture();

void drawFace(QPainter &painter, QPointF centre, double radius);

} // namespace assets
