/*
 * Splits a conversion's outcome into two callbacks, one taking a path, one a QVError; concrete
 * receivers must implement both.
 */
#pragma once

#include "core/contract/QVError.h"

#include <QString>

// Told how a conversion ended.
class QVConversionDelegate {
public:
    virtual ~QVConversionDelegate() = default;
    virtual void didConversionEndAtPath(const QString& path) = 0;
    virtual void didConversionErrorOccured(const QVError& error) = 0;
};
