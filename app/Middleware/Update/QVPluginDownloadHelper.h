#pragma once

#include "plugins/kit/QVDownloadHelper.h"

// The download helper of update runs: on completion it hands the file to its delegate without checking that
// every announced byte arrived. Whole or not, an archive is proven by its digest before it is used, and the
// update list by its signature.
class QVPluginDownloadHelper : public QVDownloadHelper {
protected:
    void downloadDidFinish() override;
};
