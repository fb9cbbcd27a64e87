/*
 * Turns the focused object into a pair of callbacks and carries out the list view's buttons.
 * responderFor() tries the added lookups first, then the channel window, the current list and the
 * known view classes; the first match wins, and an object that matches none gets an empty
 * responder. Apart from the list's, the callbacks made here hold bare pointers, so a responder is
 * for use while its object lives.
 */
#include "app/Middleware/QVRemoteResponders.h"

#include "app/Middleware/QVRemoteChannelInterface.h"
#include "mainwindow/QVOutlineView.h"
#include "platform/RemoteCode.h"
#include "playback/Movie/QVMovieController.h" // the movie view holds its player by a guarded pointer
#include "playback/Movie/QVQTMovieView.h"
#include "playback/Photo/QVImageView.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVContentPane.h"

#include <QAbstractScrollArea>
#include <QPointer>

namespace {

inline const QString kCutSound = QStringLiteral("Cut.aiff");

// A scroll area's viewport stands for its area: the focus may rest on either.
QObject* responderProper(QObject* object)
{
    if (object == nullptr)
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object->parent());
    // The comparison matters because a scroll area has other children too, such as its scroll
    // bars, which must not stand for it.
    if (area != nullptr && area->viewport() == object)
        return area;
    return object;
}

} // namespace

QVRemoteResponder QVRemoteResponders::responderFor(QObject* responder) const
{
    QObject* object = responderProper(responder);
    if (object == nullptr)
        return {};
    for (const Lookup& lookup : mLookups) {
        QVRemoteResponder found = lookup(object);
        // Filling either callback claims the object, so a lookup that answers only the release
        // also hides the handling below.
        if (found.onRemoteButtonDown || found.remoteUp)
            return found;
    }
    if (mChannelTarget != nullptr && mChannelTarget->isChannelWindow(object)) {
        QVRemoteChannelInterface* target = mChannelTarget;
        return { [target, object](int code) { target->channelWindowRemoteButtonDown(object, code); }, {} };
    }
    // The list is matched by identity, not by class, so a second QVListViewClass elsewhere gets
    // nothing. The guarded pointer turns a press into nothing once the list is gone.
    if (QVListViewClass* list = mList ? mList() : nullptr; list != nullptr && list == object)
        return { [list = QPointer<QVListViewClass>(list)](int code) {
                    if (list)
                        listRemoteButtonDown(*list, code);
                },
            {} };
    if (auto* grid = qobject_cast<QVThumnailBrowserView*>(object))
        return { [grid](int code) { grid->onRemoteButtonDown(code); }, {} };
    if (auto* sourceList = qobject_cast<QVOutlineView*>(object))
        return { [sourceList](int code) { sourceList->onRemoteButtonDown(code); }, {} };
    if (auto* movie = qobject_cast<QVQTMovieView*>(object)) {
        // The release arrives as a number and is passed on as a flag: 1 (left) gives true, 0
        // (right) gives false.
        return { [movie](int code) { movie->onRemoteButtonDown(code); },
            [movie](int direction) { movie->remoteUp(direction == 1); } };
    }
    if (auto* photo = qobject_cast<QVImageView*>(object))
        return { [photo](int code) { photo->onRemoteButtonDown(code); }, {} };
    return {};
}

void QVRemoteResponders::listRemoteButtonDown(QVListViewClass& list, int code)
{
    // Played before the code is looked at, so it also sounds for an unknown code or for play with
    // no row selected.
    QVThumnailBrowserView::giveSoundEffect(kCutSound);
    switch (code) {
    case RemoteCode::kPlus:
    case RemoteCode::kLeft:
        list.selectItemAtTop();
        break;
    case RemoteCode::kMinus:
    case RemoteCode::kRight:
        list.selectItemAtBottom();
        break;
    case RemoteCode::kMenu:
        list.delegate().changeResponder();
        break;
    case RemoteCode::kPlay: {
        // With no row selected there is nothing to play (an index of -1 would name no item).
        const QList<int> rows = list.selectedRows();
        if (!rows.isEmpty())
            list.delegate().playSelectedItemAtIndex(rows.first());
        break;
    }
    default:
        break;
    }
}
