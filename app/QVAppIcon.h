#pragma once

#include <QIcon>
#include <QImage>

// The program's icon ("zerath"): the artwork's file when there is one, else a drawn stand-in.
namespace QVAppIcon {

QImage image(int size);
QIcon icon();

} // namespace QVAppIcon
