#pragma once
// The pictures of the mill tool types on the tool page and in its library list: the side view of
// a cutter, its end shaped by the type.
#include <QPixmap>

// Type: 0 flat, 1 torus, 2 ball, 3 cone, 4 point, 5 undefined (a plain shank); a null picture for
// any other value. Height is the picture's height, the width two thirds of it.
QPixmap MillToolPicture(int Type, int Height);
