// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/pictures.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>

namespace assets {

namespace {

// The face's proportions, shared by the painted and the scalable drawing.
constexpr double outlineWidth = 0.06;
// Eye positions and radii, as fractions of the face radius: at r = 40 the eyes sit 14.4 px either
// side of the centre and 11.2 px above it.
constexpr double eyeX = 0.36, eyeY = 0.28, eyeRadiusX = 0.11, eyeRadiusY = 0.16;
// The mouth's ellipse, in fractions of the radius. Its left edge sits 0.55r left of the centre and
// it is 1.1r wide, so it is centred sideways; it runs from 0.35r above the centre to 0.65r below.
constexpr double mouthLeft = 0.55, mouthTop = 0.35, mouthWidth = 1.1, mouthHeight = 1.0;
// Qt arc angles in degrees, counted counter-clockwise from three o'clock: 200 to 340 passes
// through 270, the bottom of the mouth ellipse.
constexpr double smileStart = 200, smileSweep = 140, smileWidth = 0.1;

// The pause picture's ground and face, in its own 150 by 112 pixels.
constexpr QPointF pauseCentre(75, 56);
// The ground's edge colour lands just beyond the corners, which lie about 93.6 px from the centre
// (75, 56).
constexpr double groundRadius = 95, pauseFaceRadius = 40;
const QColor groundMiddle(0xf4, 0xf4, 0xf4), groundEdge(0xb8, 0xb8, 0xb8);

// Everything outside `radius` takes the edge colour, since a QGradient pads by default.
void drawGround(QPainter &painter, const QRectF &area, QPointF centre, double radius)
{
    QRadialGradient ground(centre, radius);
    ground.setColorAt(0, groundMiddle);
    ground.setColorAt(1, groundEdge);
    painter.fillRect(area, ground);
}

QString number(double value)
{
    // Fixed two decimals, so 0.06 × 40 gives "2.40" and the SVG text stays the same from run to
    // run.
    return QString::number(value, 'f', 2);
}

// The face as SVG elements, centred at `c` with radius `r`.
QString faceElements(QPointF c, double r)
{
    // The arc's end points come from QPainterPath's own ellipse maths, the same that drawFace
    // strokes, so both drawings put the smile in the same place.
    const QRectF mouth(c.x() - r * mouthLeft, c.y() - r * mouthTop, r * mouthWidth, r * mouthHeight);
    QPainterPath arc;
    arc.arcMoveTo(mouth, smileStart);
    const QPointF from = arc.currentPosition();
    arc.arcMoveTo(mouth, smileStart + smileSweep);
    const QPointF to = arc.currentPosition();
    QString svg;
    QTextStream out(&svg);
    out << "  <circle cx=\"" << number(c.x()) << "\" cy=\"" << number(c.y()) << "\" r=\"" << number(r)
        << "\" fill=\"#ffd71f\" stroke=\"#8a6d00\" stroke-width=\"" << number(r * outlineWidth) << "\"/>\n";
    for (const double side : {-1.0, 1.0})
        out << "  <ellipse cx=\"" << number(c.x() + side * eyeX * r) << "\" cy=\"" << number(c.y() - eyeY * r)
            << "\" rx=\"" << number(r * eyeRadiusX) << "\" ry=\"" << number(r * eyeRadiusY) << "\" fill=\"#3a2a00\"/>\n";
    // Left to right through the bottom: counter-clockwise on screen, so sweep flag 0.
    out << "  <path d=\"M " << number(from.x()) << ' ' << number(from.y()) << " A " << number(mouth.width() / 2) << ' '
        << number(mouth.height() / 2) << " 0 0 0 " << number(to.x()) << ' ' << number(to.y()) << "\" fill=\"none\""
        << " stroke=\"#3a2a00\" stroke-width=\"" << number(r * smileWidth) << "\" stroke-linecap=\"round\"/>\n";
    return svg;
}

QString svgDocument(QSize size, const QString &content)
{
    // The viewBox matches the width and height, so one SVG unit is one pixel of the painted
    // picture.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!-- SPDX-License-Identifier: GPL-3.0-or-later -->\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
                          "%3</svg>\n")
        .arg(size.width())
        .arg(size.height())
        .arg(content);
}

} // namespace

void drawFace(QPainter &painter, QPointF centre, double radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8a, 0x6d, 0x00), radius * outlineWidth));
    painter.setBrush(QColor(0xff, 0xd7, 0x1f));
    painter.drawEllipse(centre, radius, radius);

    // NoPen leaves the eyes without the face's outline. The later NoBrush keeps the smile from
    // being filled as a closed chord.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3a, 0x2a, 0x00));
    for (const double side : {-1.0, 1.0})
        painter.drawEllipse(centre + QPointF(side * eyeX * radius, -eyeY * radius), radius * eyeRadiusX,
                            radius * eyeRadiusY);

    QPainterPath smile;
    const QRectF mouth(centre.x() - radius * mouthLeft, centre.y() - radius * mouthTop, radius * mouthWidth,
                       radius * mouthHeight);
    // arcMoveTo first, so the path starts on the ellipse and not at the origin; otherwise arcTo
    // would draw a line in from there.
    smile.arcMoveTo(mouth, smileStart);
    smile.arcTo(mouth, smileStart, smileSweep);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x3a, 0x2a, 0x00), radius * smileWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(smile);
}

QImage pausePicture(double scale, double devicePixelRatio)
{
    const double pixels = scale * devicePixelRatio;
    // At scale 1 and ratio 2 this gives 300 by 224 pixels; std::max keeps at least one pixel for a
    // scale near zero.
    QImage image(std::max(1, int(std::lround(pausePictureSize.width() * pixels))),
                 std::max(1, int(std::lround(pausePictureSize.height() * pixels))), QImage::Format_RGB32);
    QPainter painter(&image);
    // x and y get separate factors, because rounding each side can change the aspect a little.
    painter.scale(double(image.width()) / pausePictureSize.width(), double(image.height()) / pausePictureSize.height());
    drawGround(painter, QRectF(QPointF(0, 0), QSizeF(pausePictureSize)), pauseCentre, groundRadius);
    drawFace(painter, pauseCentre, pauseFaceRadius);
    // Painting ends before the pixel ratio is set, so the image reports its size in
    // device-independent pixels.
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage faceIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // ARGB32 pixels start undefined, so the image is cleared first. The radius of 116/256 with the
    // half-outline of 0.03r keeps the face inside the square at every size.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawFace(painter, QPointF(size / 2.0, size / 2.0), size * 116.0 / 256.0);
    return image;
}

QImage opaqueIcon(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    const QPointF centre(size / 2.0, size / 2.0);
    // At 0.75 of the side the gradient reaches past the corners (about 0.71), like the pause
    // picture's ground.
    drawGround(painter, image.rect(), centre, size * 0.75);
    // The outline's outer edge at 36 % of the side, inside the 40 % safe circle.
    drawFace(painter, centre, size * 0.36 / (1 + outlineWidth / 2));
    return image;
}

QString scalableFace()
{
    // 116 on 256 matches faceIcon's ratio, so the SVG icon matches the PNG sizes.
    return svgDocument(QSize(256, 256), faceElements(QPointF(128, 128), 116));
}

QString scalablePausePicture()
{
    QString ground;
    QTextStream out(&ground);
    // userSpaceOnUse puts the gradient in the same pixel coordinates as QRadialGradient;
    // QColor::name() gives "#rrggbb".
    out << "  <radialGradient id=\"ground\" gradientUnits=\"userSpaceOnUse\" cx=\"" << number(pauseCentre.x())
        << "\" cy=\"" << number(pauseCentre.y()) << "\" r=\"" << number(groundRadius) << "\">\n"
        << "    <stop offset=\"0\" stop-color=\"" << groundMiddle.name() << "\"/>\n"
        << "    <stop offset=\"1\" stop-color=\"" << groundEdge.name() << "\"/>\n"
        << "  </radialGradient>\n"
        << "  <rect width=\"" << pausePictureSize.width() << "\" height=\"" << pausePictureSize.height()
        << "\" fill=\"url(#ground)\"/>\n";
    // The ground comes first, so SVG paints the face on top of it.
    return svgDocument(pausePictureSize, ground + faceElements(pauseCentre, pauseFaceRadius));
}

} // namespace assets
