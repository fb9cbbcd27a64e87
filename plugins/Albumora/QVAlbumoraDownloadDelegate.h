#pragma once

#include "plugins/kit/QVDownloadDelegate.h"

// Serves an Albumora photo download (request type 3). A photo's identifier is the address of its file, so a
// request without "MediaUrlKey" downloads from its "MediaId" (written back under "MediaUrlKey"). Everything else
// is the kit's download delegate.
class QVAlbumoraDownloadDelegate : public QVDownloadDelegate {
protected:
    QString getDownloadURL() const override;
};
