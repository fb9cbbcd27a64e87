#pragma once

// A window's picture as a person sees it, for the gallery: the window drawn with what stands open over it (its
// sheets, its menus), saved as NAME.png in the folder QUORVEL_SCREENSHOT_DIR names, when it names one.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace qvtest {

// The windows shown over `window`: those that belong to it (their parent chain leads to it) and the open menus
// (a menu pops up over the active window, whatever its parent), menus last, so that they are drawn on top as they
// are on the screen.
inline QList<QWidget*> windowsOver(const QWidget* window)
{
    QList<QWidget*> over;
    for (QWidget* each : QApplication::topLevelWidgets()) {
        if (each == window || !each->isVisible())
            continue;
        if (each->windowType() == Qt::Popup) {
            over.append(each);
            continue;
        }
        for (const QWidget* up = each->parentWidget(); up; up = up->parentWidget()) {
            if (up == window) {
                over.append(each);
                break;
            }
        }
    }
    std::stable_partition(
        over.begin(), over.end(), [](const QWidget* each) { return each->windowType() != Qt::Popup; });
    return over;
}

// Saves the picture as NAME.png in the folder QUORVEL_SCREENSHOT_DIR names; true when it is saved or no folder is
// named.
inline bool savePicture(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    return folder.isEmpty() || image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The widget's own picture (nothing over it), saved as savePicture does; answers it.
inline QImage savePicture(QWidget* widget, const QString& name)
{
    QImage image = widget->grab().toImage();
    savePicture(image, name);
    return image;
}

// The widget is shown and draws; its picture (with the windows open over it) is saved when a folder is named.
inline ::testing::AssertionResult picture(QWidget* widget, const QString& name)
{
    if (!widget || !widget->isVisible())
        return ::testing::AssertionFailure() << name.toStdString() << " is not shown";
    QCoreApplication::processEvents();
    QPixmap shot = widget->grab();
    if (shot.isNull())
        return ::testing::AssertionFailure() << name.toStdString() << " drew nothing";
    if (widget->isWindow()) {
        QPainter painter(&shot);
        for (QWidget* over : windowsOver(widget))
            painter.drawPixmap(over->geometry().topLeft() - widget->geometry().topLeft(), over->grab());
    }
    if (!savePicture(shot.toImage(), name))
        return ::testing::AssertionFailure() << name.toStdString() << " could not be saved in "
                                             << qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR").toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace qvtest
