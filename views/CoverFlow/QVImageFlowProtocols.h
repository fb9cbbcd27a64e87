#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class QMimeData;
class QVImageFlowView;

// One item as the image flow draws it.
class QVImageBrowserItem {
public:
    virtual ~QVImageBrowserItem() = default;
    virtual QString imageUID() const = 0;
    virtual QString imageTitle() const = 0;
    // The picture to draw; null while there is none yet (the flow draws a placeholder). Only with mayFetch may the
    // item start fetching or making one: the flow allows that for the covers near where it rests.
    virtual QImage imageRepresentation(bool mayFetch) = 0;
};

// Where the flow's items come from: index i is the i-th item of the source.
class QVImageFlowDataSource {
public:
    virtual ~QVImageFlowDataSource() = default;
    virtual int numberOfItemsInImageFlow(QVImageFlowView& flow) = 0;
    // nullptr for an index the source does not have.
    virtual std::unique_ptr<QVImageBrowserItem> imageFlowItemAtIndex(QVImageFlowView& flow, int index) = 0;
};

// What the flow tells about the user's doings.
class QVImageFlowDelegate {
public:
    virtual ~QVImageFlowDelegate() = default;
    // The flow is about to come to rest on its selected index.
    virtual void imageFlowWillStabilize(QVImageFlowView& flow) = 0;
    virtual void imageFlowCellWasDoubleClickedAtIndex(QVImageFlowView& flow, int index) = 0;
    // Fills the drag's data for these covers; false when nothing may be dragged (then no drag starts).
    virtual bool imageFlowWriteItemsAtIndexesToPasteboard(
        QVImageFlowView& flow, const QList<int>& indexes, QMimeData& pasteboard)
        = 0;
};
