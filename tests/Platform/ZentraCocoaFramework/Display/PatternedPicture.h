#pragma once

#include <QImage>
#include <QSize>

namespace skyloom::test {

// A picture whose every pixel differs from its neighbours, so that a row or column put in the wrong place, or left
// out, shows in a comparison.
QImage patternedPicture(QSize size);

} // namespace skyloom::test
