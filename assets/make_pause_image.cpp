// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the pictures the program ships: the pause picture as SVG for the
// page (the desktop draws its own at the size it needs), the face alone at
// every size the icon theme wants, plus a scalable one, the Windows icon made
// of those sizes, and the page's install icons. Run by hand when the pictures
// change; the results are committed beside this file.
#include "assets/pictures.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <iterator>

namespace {

constexpr int iconSizes[] = {TARVELIN_ICON_SIZES};
// What a browser installs the page with: any-purpose and maskable icons, and
// the iPad's home-screen icon, which must be opaque or it is filled with black.
constexpr int webIconSizes[] = {192, 512};
constexpr int touchIconSize = 180;

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// A Windows icon file holding each size as PNG, as Windows has read them since Vista.
QByteArray windowsIcon(const QString &folder)
{
    QByteArray header;
    QByteArray images;
    const auto put16 = [&header](quint16 v) { header.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put16(0); // reserved
    put16(1); // an icon, not a cursor
    put16(quint16(std::size(iconSizes)));
    const quint32 firstImage = 6 + 16 * quint32(std::size(iconSizes));
    for (const int size : iconSizes) {
        QFile png(folder + QStringLiteral("/icons/%1.png").arg(size));
        if (!png.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = png.readAll();
        header.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        header.append(char(0)).append(char(0)); // no palette; reserved
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(data.size()));
        put32(firstImage + quint32(images.size()));
        images.append(data);
    }
    return header + images;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const auto png = [&folder](const QImage &image, const QString &name) {
        return image.save(folder + QStringLiteral("/icons/") + name, "PNG");
    };
    bool ok = writeText(folder + QStringLiteral("/pause.svg"), assets::scalablePausePicture())
              && writeText(folder + QStringLiteral("/icons/scalable.svg"), assets::scalableFace());
    for (const int size : iconSizes)
        ok = ok && png(assets::faceIcon(size), QStringLiteral("%1.png").arg(size));
    for (const int size : webIconSizes) {
        ok = ok && png(assets::faceIcon(size), QStringLiteral("%1.png").arg(size))
             && png(assets::opaqueIcon(size), QStringLiteral("maskable-%1.png").arg(size));
    }
    ok = ok && png(assets::opaqueIcon(touchIconSize), QStringLiteral("apple-touch-icon.png"));
    const QByteArray ico = ok ? windowsIcon(folder) : QByteArray();
    QFile icoFile(folder + QStringLiteral("/icons/tarvelin.ico"));
    ok = !ico.isEmpty() && icoFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && icoFile.write(ico) == ico.size();
    if (!ok)
        std::fprintf(stderr, "could not write the pictures to %s\n", qPrintable(folder));
    return ok ? 0 : 1;
}
