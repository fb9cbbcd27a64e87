#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QVSlideShowAggregate;
class QVSlideshowCreator;

// What a slideshow collection hands its player and its movie export, read in show order: every photo's file
// (a missing file is passed on as it is: it shows black), its transition into the next photo and its delay,
// and the music file (empty for none).
struct QVSlideshowPlaylist {
    QStringList images;
    QList<int> transitions;
    QList<double> delays;
    QString audioFilePath;

    static QVSlideshowPlaylist fromAggregate(const QVSlideShowAggregate& show);

    bool isEmpty() const { return images.isEmpty(); }
    // The editor's in-place preview of the photo at `index`: that photo and the next one (the first after the
    // last), both with the pressed photo's transition and delay, and no music. Empty for an index outside.
    QVSlideshowPlaylist previewAt(int index) const;
    // The movie export gets the photos and the music only: every photo lasts the export's slide duration and
    // the photos cut from one to the next.
    void configureExport(QVSlideshowCreator& creator) const;
};
