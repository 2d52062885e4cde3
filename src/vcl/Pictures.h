#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

/// The game's pictures, from files or resources. Windows bitmaps and single-picture icons as
/// the classic desktop wrote them (uncompressed, 1, 4, 8, 24 or 32 bits a pixel) are read
/// here: Qt's image reader asks every installed format plugin whether it reads a bitmap before
/// it uses its own reader, and so loads each plugin into the program. Any other picture, or
/// one these readers refuse, is read by Qt.
QImage ReadPicture(const QString& path);
QIcon ReadIcon(const QString& path);

/// The readers alone, on a file's bytes: a null image where they refuse it.
QImage ReadWindowsBitmap(const QByteArray& bytes);
QImage ReadWindowsIcon(const QByteArray& bytes);
