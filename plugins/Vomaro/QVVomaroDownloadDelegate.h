#pragma once

#include "plugins/kit/QVDownloadDelegate.h"

// Serves a Vomaro media download (request type 3) as the kit's delegate does, except for the destination: the
// site serves Flash video whatever its addresses end in, so a destination without an extension gets ".flv".
class QVVomaroDownloadDelegate : public QVDownloadDelegate {
protected:
    void getDownloadLocation(QString& location) const override;
};
