#pragma once

#include <QPixmap>

// The window's 32 x 32 icon: a red electric guitar.
QPixmap DrawGuitarIcon();
// A 16 x 16 right-pointing play triangle.
QPixmap DrawPlayTriangle();
