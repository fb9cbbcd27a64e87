#pragma once

#include <QIcon>
#include <QImage>

// The program's icon ("zerath") from the image store, at the asked size in pixels.
namespace QVAppIcon {

QImage image(int size);
QIcon icon();

} // namespace QVAppIcon
