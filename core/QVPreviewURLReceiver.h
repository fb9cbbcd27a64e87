#pragma once

#include <QString>

// The web preview, waiting for the address of an item's preview page. Called on the main thread; the item's
// worker waits until it returns. Items hold their receiver weakly.
class QVPreviewURLReceiver {
public:
    virtual ~QVPreviewURLReceiver() = default;
    virtual void didReceivePreviewURL(const QString& address) = 0;
};
