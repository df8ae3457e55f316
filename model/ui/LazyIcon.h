#pragma once
// A picture read when it is first drawn, not when it is set: a window's menus and hidden pages
// hold many pictures that its first frame never shows.
#include <QIcon>
#include <QStyle>

#include <functional>

// An icon that calls Load the first time it is drawn or measured, and then keeps what it gave.
// It counts as not null before that: give it only for a picture that is there.
QIcon LazyIcon(std::function<QIcon()> Load);

// The widget's style's standard picture, taken when first drawn: the style's first one reads the
// whole icon theme.
QIcon LazyStandardIcon(const QWidget& W, QStyle::StandardPixmap Picture);
