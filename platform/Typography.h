#pragma once

#include <QFont>
#include <QString>

// The program's two type faces, named once. Both are families Debian ships (fonts-dejavu-core, fonts-urw-base35,
// which the package depends on), so every machine draws the same faces instead of whatever its font
// configuration substitutes for a family it does not have. Sizes and weights stay with each window.
namespace Typography {

// Text of the interface: list cells, channel mode, the player's headers and hints.
inline const QString kInterfaceFamily = QStringLiteral("DejaVu Sans");
// Large messages drawn over pictures: empty views, drag images, the movie message.
inline const QString kMessageFamily = QStringLiteral("Nimbus Sans");

inline QFont interfaceFont()
{
    return QFont(kInterfaceFamily);
}

inline QFont messageFont()
{
    return QFont(kMessageFamily);
}

} // namespace Typography
