#pragma once

#include <memory>

class QVAggregate;
class QVMediaItem;
class QVPlayList;
class QWidget;

// What playback needs of the application controller and, through it, of the main window and its content pane.
// The application controller implements it and hands itself to the play handler (setAppController).
class QVPlayHandlerHost {
public:
    virtual ~QVPlayHandlerHost() = default;

    // The view takes the browser's place in the content pane.
    virtual void addSubViewToContentView(QWidget* view) = 0;
    // The content pane gets its browser view back; true also re-enables the toolbar's search and view switch and
    // titles the Control menu's play item "Play".
    virtual void removeQTviewForThumbnail(bool restoreToolbar) = 0;
    // The collection selected in the source list; nullptr when none.
    virtual std::shared_ptr<QVAggregate> getSelectedAggregate() const = 0;
    virtual QWidget* getMainWindow() const = 0;
    // The main window comes to the front as the key window.
    virtual void makeOrderFront() = 0;
    // Selects the collection's row in the source list.
    virtual void selectOutLineNode(const std::shared_ptr<QVAggregate>& collection) = 0;
    // Selects the item in the content pane (and the collection's row when the list is a collection).
    virtual void selectThumbnilAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list) = 0;
    // Disables the toolbar's search and view switch while playback occupies the content pane.
    virtual void tellToolBarToDisableSearch() = 0;
};
