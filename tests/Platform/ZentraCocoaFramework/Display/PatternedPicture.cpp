/*
 * Computes every colour channel from x and y alone, so two calls with the same size give identical
 * pictures.
 */
#include "PatternedPicture.h"

namespace skyloom::test {

QImage patternedPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, ((x ^ y) * 3) & 0xff));
        }
    }
    return image;
}

} // namespace skyloom::test
